// The main window as the browser tracker sees it. A class of its own, because the window's fields
// SiteFound and SiteNoPopup carry the names of the tracker's questions.
#pragma once

#include "uMain.h"

class TFVorkey::TrackerLink : public TrackerHost {
public:
    explicit TrackerLink(TFVorkey& window) : w_(window) {}

    const RecConfig& Settings() const override { return w_.state_.Config; }
    void SetCurrentUrl(const std::string& url) override { w_.SetCurrentUrl(url); }
    bool SiteFound() const override { return w_.SiteFound; }
    bool SiteNoPopup() const override { return w_.SiteNoPopup; }
    std::string SiteId() const override { return w_.siteId_; }
    std::string SitePwd() const override { return w_.sitePwd_; }
    void SetFillEnabled(bool enabled) override { w_.SetFillEnabled(enabled); }
    bool Locked() const override { return w_.locked_; }
    void PopUpForFill() override { w_.PopUpForFill(); }
    bool SiteEditorOpen() const override { return w_.SiteEditorOpen(); }
    QObject* LoginCapturedReceiver() override { return &w_; }
    void ShowPlainMessage(const std::string& text) override;
    void TerminateApplication() override;

private:
    TFVorkey& w_;
};
