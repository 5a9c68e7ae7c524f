// What a dialog that shows the banner asks of the program's banner client, which the main window owns:
// the picture to show and what a click on it does. The dialogs never reach the client itself.
#pragma once

#include <string>

class BannerLink {
public:
    virtual ~BannerLink() = default;
    // The full path of the current banner's picture file; empty while there is none to show.
    virtual std::string BannerPicture() const = 0;
    // A click on the shown banner: counts the click and opens the banner's address, when it is a web
    // page, through the program's one opener.
    virtual void BannerClick() = 0;
};
