// The replaceable texts of a form: its name, caption, font and named components.
//
// A language file replaces a form's texts by the form's name and the names of its components, and what a
// component takes is decided by the kind it was declared with (the component class of the original
// forms: "TLabel", "TEdit", "TButton", "TSpeedButton", "TListView", "TComboBox", "TRadioGroup",
// "TMenuItem", "TOpenDialog", ...), never by the Qt class that shows it. A form therefore lists its
// named components, in creation order, each with its kind and the Qt object behind it:
//
//     TFList::TFList(LoginState& state, QWidget* parent) : QDialog(parent), texts_(this, "FList") {
//         ...build the widgets...
//         texts_.Add("lbCount", "TLabel", lbCount);          // QLabel
//         texts_.Add("eFind", "TEdit", eFind);                // QLineEdit
//         texts_.Add("lvSites", "TListView", lvSites);        // QTreeWidget (its header's columns)
//         texts_.Add("sBtnAdd", "TSpeedButton", sBtnAdd);     // QToolButton (caption and tool tip)
//         texts_.Add("cbSort", "TComboBox", cbSort);          // QComboBox (its items)
//         texts_.Add("rgMode", "TRadioGroup", rgMode);        // QGroupBox with radio buttons inside
//         texts_.Add("mnDelete", "TMenuItem", mnDelete);      // QAction (or QMenu for a sub-menu)
//         texts_.Add("OpenDialog1", "TOpenDialog", &OpenDialog1);  // OpenDialogTexts
//         texts_.Add("seCount", "TSpinEdit", seCount);        // not in the table: keeps its texts
//         ApplyLanguage(texts_);                              // the creation handler's first step
//     }
//
// The form's section in the language file is its name, which also becomes the widget's object name.
// Components with an empty name are listed but never take texts.
//
// All texts here are code-page bytes; they are converted to and from Unicode at the widget, with
// CodePage::Current(). A text the code page cannot hold reads as empty. "&" marks an accelerator as in
// Qt; texts are passed through as they stand.
//
// How each text lands on the Qt object behind a component:
//   caption / text  QLabel, QAbstractButton (push, tool, check and radio buttons): text;
//                   QGroupBox: title; QAction: text; QMenu: title; QLineEdit: text, shown
//                   from its start; QComboBox: current text (an editable one's shown from
//                   its start); a page of a QTabWidget: its tab's text;
//                   QFrame and other widgets: none (reads empty, writing does nothing).
//                   Caption and Text are the same text: a Qt object has one shown text.
//   hint            QWidget and QAction: tool tip.
//   columns         QAbstractItemView (QTreeWidget, QTableWidget, ...) and QHeaderView: the horizontal
//                   header sections of the model.
//   items           QComboBox: its items; QGroupBox: the buttons inside it, in creation order;
//                   QListWidget: its items.
//   dialog          OpenDialogTexts: title and file filter, for the form to hand to its file dialog.
//
// The font character set has no counterpart in Qt fonts. It is kept as the number the language file
// chose, in the form widget's dynamic property "charset" (FontCharset / SetFontCharset).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

class QLineEdit;

// Title and file filter of an open dialog, kept as bytes until the dialog is shown.
// The filter has the form "description|pattern|description|pattern", patterns joined by ";".
struct OpenDialogTexts {
    std::string Title;
    std::string Filter;

    // The filter as a Qt name filter: "description (pattern pattern);;...".
    QString QtFilter() const;
};

// One named component of a form.
class FormComponent {
public:
    FormComponent(std::string name, std::string kind, QObject* object);
    FormComponent(std::string name, std::string kind, OpenDialogTexts* dialog);

    const std::string& Name() const { return name_; }
    const std::string& Kind() const { return kind_; }
    QObject* Object() const { return object_; }
    OpenDialogTexts* Dialog() const { return dialog_; }

    std::string Caption() const;
    void SetCaption(std::string_view text) const;
    std::string Text() const { return Caption(); }
    void SetText(std::string_view text) const { SetCaption(text); }
    std::string Hint() const;
    void SetHint(std::string_view text) const;

    // Column captions and list items, counted from 0. Indexes out of range read empty and write nothing.
    int ColumnCount() const;
    std::string Column(int index) const;
    void SetColumn(int index, std::string_view text) const;
    int ItemCount() const;
    std::string Item(int index) const;
    void SetItem(int index, std::string_view text) const;

private:
    std::string name_;
    std::string kind_;
    QPointer<QObject> object_;
    OpenDialogTexts* dialog_ = nullptr;
};

// A form's name, caption, font and named components in creation order.
class FormTexts {
public:
    // `name` is the form's name (its language-file section, e.g. "FList"); it becomes the object name.
    FormTexts(QWidget* form, std::string name);

    QWidget* Form() const { return form_; }
    const std::string& Name() const { return name_; }

    // Declares the next component. The object may be any QObject; see above for what it shows.
    void Add(std::string name, std::string kind, QObject* object);
    void Add(std::string name, std::string kind, OpenDialogTexts* dialog);

    const std::vector<FormComponent>& Components() const { return components_; }
    // The first component of that name, or nullptr.
    const FormComponent* Find(std::string_view name) const;

    // The form's caption (window title).
    std::string Caption() const;
    void SetCaption(std::string_view text) const;

    // The face name of the form's font; controls that use the form's font follow, those with a font
    // of their own keep it. Qt inherits each font attribute a control did not set itself, so a control
    // that must keep its face sets a font that names one (QFont("Face", size)).
    std::string FontFace() const;
    void SetFontFace(std::string_view face) const;
    // The character-set number given to the form's font (0 until set).
    int FontCharset() const;
    void SetFontCharset(int charset) const;

private:
    QPointer<QWidget> form_;
    std::string name_;
    std::vector<FormComponent> components_;
};

// Code-page bytes to a QString and back. A widget's text is also what is filled in, dragged and
// compared, so every character shows as itself, a backslash included; a byte that does not convert
// shows as U+FFFD and its two hex digits, which no text of the code page can look like. Back to bytes
// gives empty text when a character is not representable (U+FFFD among them).
QString ToQString(std::string_view bytes);
std::string FromQString(const QString& text);

// Sets the text of a single-line box and shows its start. QLineEdit leaves the cursor behind a text it
// is given, which scrolls a text longer than the box to its end.
void SetEditText(QLineEdit& edit, const QString& text);
