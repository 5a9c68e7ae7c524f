/*
 * Bridges code-page byte strings and Qt widgets for form translation. ToQString and FromQString
 * convert every text through CodePage::Current() by way of UTF-8. FormComponent's getters and
 * setters try the stored QObject against Qt classes with qobject_cast in a fixed order, and each
 * text goes to the matching Qt property. FormTexts holds the form widget and the ordered component
 * list that the language code walks. Both hold QPointer guards, so a destroyed widget reads as
 * null and its accessors then return empty or do nothing. OpenDialogTexts rewrites the stored byte
 * filter into Qt's name-filter syntax.
 */
#include "uFormTexts.h"

#include "uCodePage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStringList>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

#include <utility>

QString ToQString(std::string_view bytes) {
    const std::string utf8 = CodePage::Current().ToUtf8Marked(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // When FromUtf8 gives no value, the whole text becomes empty, not just the character that
    // failed.
    return CodePage::Current()
        .FromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())))
        .value_or(std::string());
}

void SetEditText(QLineEdit& edit, const QString& text) {
    edit.setText(text);
    edit.setCursorPosition(0);
}

QString OpenDialogTexts::QtFilter() const {
    // Splitting on "|" gives description and pattern parts in turn, taken in pairs. Example: "Text
    // files|*.txt;*.log" gives "Text files (*.txt *.log)". A trailing description with no pattern
    // part after it is not used.
    const QStringList parts = ToQString(Filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns = patterns.simplified();
        // An empty pattern part becomes "*", which matches every file.
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        // A description that already ends with its patterns in brackets is shown as it stands.
        if (description.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
            filters << description;
        else
            filters << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

namespace {

// The tab widget that shows `page` as one of its pages, or nullptr.
QTabWidget* TabOfPage(QWidget* page) {
    // The page's parent's parent is taken as the tab widget; indexOf then confirms that the page
    // really is one of its tabs, so an unrelated widget gets nullptr.
    QWidget* stack = page->parentWidget();
    auto* tabs = qobject_cast<QTabWidget*>(stack ? stack->parentWidget() : nullptr);
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

QAbstractItemModel* HeaderModel(QObject* object) {
    // QHeaderView is itself a QAbstractItemView, so it is tested first: a vertical header yields
    // no columns instead of falling through to the view branch.
    if (auto* header = qobject_cast<QHeaderView*>(object))
        return header->orientation() == Qt::Horizontal ? header->model() : nullptr;
    if (auto* view = qobject_cast<QAbstractItemView*>(object))
        return view->model();
    return nullptr;
}

QList<QAbstractButton*> GroupButtons(QGroupBox* group) {
    // findChildren searches recursively, so buttons nested deeper inside the group box count as
    // items too.
    return group->findChildren<QAbstractButton*>();
}

} // namespace

FormComponent::FormComponent(std::string name, std::string kind, QObject* object)
    : name_(std::move(name)), kind_(std::move(kind)), object_(object) {}

FormComponent::FormComponent(std::string name, std::string kind, OpenDialogTexts* dialog)
    : name_(std::move(name)), kind_(std::move(kind)), dialog_(dialog) {}

// The specific classes are tried before the generic QWidget branch, which gives a text only for a
// tab page; any other widget reads empty.
std::string FormComponent::Caption() const {
    QObject* o = object_;
    if (!o)
        return {};
    if (auto* w = qobject_cast<QLabel*>(o))
        return FromQString(w->text());
    if (auto* w = qobject_cast<QAbstractButton*>(o))
        return FromQString(w->text());
    if (auto* w = qobject_cast<QGroupBox*>(o))
        return FromQString(w->title());
    if (auto* w = qobject_cast<QLineEdit*>(o))
        return FromQString(w->text());
    // For a combo box the caption is its current text, not one of its items.
    if (auto* w = qobject_cast<QComboBox*>(o))
        return FromQString(w->currentText());
    if (auto* w = qobject_cast<QMenu*>(o))
        return FromQString(w->title());
    if (auto* a = qobject_cast<QAction*>(o))
        return FromQString(a->text());
    if (auto* w = qobject_cast<QWidget*>(o)) {
        if (QTabWidget* tabs = TabOfPage(w))
            return FromQString(tabs->tabText(tabs->indexOf(w)));
    }
    return {};
}

void FormComponent::SetCaption(std::string_view text) const {
    QObject* o = object_;
    if (!o)
        return;
    const QString s = ToQString(text);
    if (auto* w = qobject_cast<QLabel*>(o))
        w->setText(s);
    else if (auto* w = qobject_cast<QAbstractButton*>(o))
        w->setText(s);
    else if (auto* w = qobject_cast<QGroupBox*>(o))
        w->setTitle(s);
    else if (auto* w = qobject_cast<QLineEdit*>(o))
        SetEditText(*w, s);
    else if (auto* w = qobject_cast<QComboBox*>(o)) {
        // On a non-editable combo box this selects an item with that text if one exists; on an
        // editable one it sets the edit text, which is then shown from its start.
        w->setCurrentText(s);
        if (QLineEdit* edit = w->lineEdit())
            edit->setCursorPosition(0);
    } else if (auto* w = qobject_cast<QMenu*>(o))
        w->setTitle(s);
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setText(s);
    else if (auto* w = qobject_cast<QWidget*>(o)) {
        if (QTabWidget* tabs = TabOfPage(w))
            tabs->setTabText(tabs->indexOf(w), s);
    }
}

std::string FormComponent::Hint() const {
    QObject* o = object_;
    // A null QPointer fails both casts, so a destroyed object reads an empty hint.
    if (auto* w = qobject_cast<QWidget*>(o))
        return FromQString(w->toolTip());
    if (auto* a = qobject_cast<QAction*>(o))
        return FromQString(a->toolTip());
    return {};
}

void FormComponent::SetHint(std::string_view text) const {
    QObject* o = object_;
    if (auto* w = qobject_cast<QWidget*>(o))
        w->setToolTip(ToQString(text));
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setToolTip(ToQString(text));
}

int FormComponent::ColumnCount() const {
    QAbstractItemModel* model = HeaderModel(object_);
    return model ? model->columnCount() : 0;
}

// The bounds are checked against the model's count at this moment, so a model changed since
// ColumnCount cannot be indexed out of range.
std::string FormComponent::Column(int index) const {
    QAbstractItemModel* model = HeaderModel(object_);
    if (!model || index < 0 || index >= model->columnCount())
        return {};
    return FromQString(model->headerData(index, Qt::Horizontal, Qt::DisplayRole).toString());
}

void FormComponent::SetColumn(int index, std::string_view text) const {
    QAbstractItemModel* model = HeaderModel(object_);
    if (!model || index < 0 || index >= model->columnCount())
        return;
    // Writes DisplayRole, the role Column reads, so reading after a write returns the new caption.
    model->setHeaderData(index, Qt::Horizontal, ToQString(text), Qt::DisplayRole);
}

int FormComponent::ItemCount() const {
    QObject* o = object_;
    if (auto* w = qobject_cast<QComboBox*>(o))
        return w->count();
    // For a group box each call rebuilds the button list, so ItemCount, Item and SetItem each
    // search its children anew.
    if (auto* w = qobject_cast<QGroupBox*>(o))
        return static_cast<int>(GroupButtons(w).size());
    if (auto* w = qobject_cast<QListWidget*>(o))
        return w->count();
    return 0;
}

std::string FormComponent::Item(int index) const {
    // ItemCount is 0 for a null or unsupported object, so those always take the empty early
    // return.
    if (index < 0 || index >= ItemCount())
        return {};
    QObject* o = object_;
    if (auto* w = qobject_cast<QComboBox*>(o))
        return FromQString(w->itemText(index));
    if (auto* w = qobject_cast<QGroupBox*>(o))
        return FromQString(GroupButtons(w).at(index)->text());
    if (auto* w = qobject_cast<QListWidget*>(o))
        return FromQString(w->item(index)->text());
    return {};
}

void FormComponent::SetItem(int index, std::string_view text) const {
    if (index < 0 || index >= ItemCount())
        return;
    QObject* o = object_;
    const QString s = ToQString(text);
    if (auto* w = qobject_cast<QComboBox*>(o))
        w->setItemText(index, s);
    else if (auto* w = qobject_cast<QGroupBox*>(o))
        GroupButtons(w).at(index)->setText(s);
    else if (auto* w = qobject_cast<QListWidget*>(o))
        w->item(index)->setText(s);
}

// The object name is converted as UTF-8, not through the code page; the two differ only for names
// outside ASCII.
FormTexts::FormTexts(QWidget* form, std::string name) : form_(form), name_(std::move(name)) {
    if (form)
        form->setObjectName(QString::fromUtf8(name_.data(), static_cast<qsizetype>(name_.size())));
}

// Appending keeps declaration order, which ApplyLanguage follows when it walks Components().
void FormTexts::Add(std::string name, std::string kind, QObject* object) {
    components_.emplace_back(std::move(name), std::move(kind), object);
}

void FormTexts::Add(std::string name, std::string kind, OpenDialogTexts* dialog) {
    components_.emplace_back(std::move(name), std::move(kind), dialog);
}

// A linear search; of duplicate names, the earlier declaration wins.
const FormComponent* FormTexts::Find(std::string_view name) const {
    for (const FormComponent& c : components_)
        if (c.Name() == name)
            return &c;
    return nullptr;
}

std::string FormTexts::Caption() const {
    return form_ ? FromQString(form_->windowTitle()) : std::string();
}

void FormTexts::SetCaption(std::string_view text) const {
    if (form_)
        form_->setWindowTitle(ToQString(text));
}

std::string FormTexts::FontFace() const {
    return form_ ? FromQString(form_->font().family()) : std::string();
}

void FormTexts::SetFontFace(std::string_view face) const {
    if (!form_)
        return;
    // Copies the current font and changes only the family, so size and other attributes stay as
    // they are.
    QFont font = form_->font();
    font.setFamily(ToQString(face));
    form_->setFont(font);
}

int FormTexts::FontCharset() const {
    // A form never given a charset has no such property, and the invalid QVariant converts to 0.
    return form_ ? form_->property("charset").toInt() : 0;
}

// The name is not a declared Qt property, so setProperty stores it as a dynamic property on the
// widget.
void FormTexts::SetFontCharset(int charset) const {
    if (form_)
        form_->setProperty("charset", charset);
}
