/*
 * Reads a JSON description of windows, browsers, documents, forms and elements into a
 * TMemoryBrowserModel. LoadMemoryBrowserModelFile reads the file and LoadMemoryBrowserModel parses
 * it; Loader then walks the tree from the top: Model, then each window, Browser, Shown, Document,
 * Form and Object. Every level refuses unknown keys and wrong value types, and turns texts from
 * UTF-8 into code-page bytes. The first problem writes "path: what" into the caller's error string
 * and returns false all the way up. Windows added before that point stay in the model.
 */
#include "uMemoryBrowserJson.h"

#include "uCodePage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <initializer_list>

namespace {

// Holds a reference to the caller's error string. Every check returns false right after Fail, so
// no later check runs and the message names the first problem found.
class Loader {
public:
    explicit Loader(std::string& error) : error_(error) {}

    bool Model(const QJsonObject& root, TMemoryBrowserModel& model);

private:
    // Returns false so callers can write `return Fail(...)`; the path grows at each level, for
    // example "windows[0].browser.document.forms[1]".
    bool Fail(const std::string& path, const std::string& what) {
        error_ = path + ": " + what;
        return false;
    }

    // An empty object passes. Otherwise every key must appear in `keys`, and the first key that
    // does not fails; for example, "titel" in a document gives `unknown key "titel"`.
    bool OnlyKeys(const QJsonObject& object, const std::string& path, std::initializer_list<const char*> keys) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (const char* key : keys)
                known = known || it.key() == QLatin1String(key);
            if (!known)
                return Fail(path, "unknown key \"" + it.key().toStdString() + "\"");
        }
        return true;
    }

    // An absent key leaves `out` as it was, usually the empty default, and succeeds. A null value
    // fails, because null is not a string. A string that has a character the current code page
    // cannot hold also fails.
    bool Text(const QJsonObject& object, const char* key, const std::string& path, std::string& out) {
        QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        if (!value.isString())
            return Fail(path, std::string("\"") + key + "\" is not a text");
        std::optional<std::string> bytes = CodePage::Current().FromUtf8(value.toString().toStdString());
        if (!bytes)
            return Fail(path, std::string("\"") + key + "\" holds a character the code page cannot hold");
        out = *bytes;
        return true;
    }

    // Each entry must be a string from `allowed`. A non-string entry converts to an empty name, so
    // its message reads `cannot fail on ""`. A name listed twice collapses in the set.
    bool FailList(const QJsonObject& object, const std::string& path, std::set<std::string>& failing,
                  std::initializer_list<const char*> allowed) {
        QJsonValue value = object.value(QLatin1String("fail"));
        if (value.isUndefined())
            return true;
        if (!value.isArray())
            return Fail(path, "\"fail\" is not a list");
        for (const QJsonValue& entry : value.toArray()) {
            std::string name = entry.toString().toStdString();
            bool known = false;
            for (const char* a : allowed)
                known = known || name == a;
            if (!entry.isString() || !known)
                return Fail(path, "cannot fail on \"" + name + "\"");
            failing.insert(name);
        }
        return true;
    }

    // A list under the key; absent is an empty list.
    bool List(const QJsonObject& object, const char* key, const std::string& path, QJsonArray& out) {
        // Absent gives an empty array. Null is neither undefined nor an array, so null is refused
        // here; Form checks for null before calling this.
        QJsonValue value = object.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isArray())
            return Fail(path, std::string("\"") + key + "\" is not a list");
        out = value.toArray();
        return true;
    }

    // "document" of a browser: a document, an object, or null.
    bool Shown(const QJsonValue& value, const std::string& path, UnknownPtr& out) {
        if (value.isNull() || value.isUndefined()) {
            out = nullptr;
            return true;
        }
        if (!value.isObject())
            return Fail(path, "not an object");
        QJsonObject object = value.toObject();
        if (object.contains(QLatin1String("object")))
            return Object(object, path, out);
        MemoryDocumentPtr document;
        if (!Document(object, path, document))
            return false;
        out = document;
        return true;
    }

    bool Object(const QJsonObject& object, const std::string& path, UnknownPtr& out) {
        std::string kind;
        // The object may have no other key. An absent "object" text leaves the kind empty.
        if (!OnlyKeys(object, path, {"object"}) || !Text(object, "object", path, kind))
            return false;
        out = std::make_shared<TMemoryObject>(kind);
        return true;
    }

    // Fills a browser that already exists, in place. The && chain stops at the first failure, and
    // an absent "document" leaves the browser showing nothing.
    bool Browser(const QJsonObject& object, const std::string& path, TMemoryBrowser& browser) {
        return OnlyKeys(object, path, {"document", "fail"}) &&
               FailList(object, path, browser.failing, {"HWND", "Document", "Events"}) &&
               Shown(object.value(QLatin1String("document")), path + ".document", browser.document);
    }

    bool Document(const QJsonObject& object, const std::string& path, MemoryDocumentPtr& out) {
        auto document = std::make_shared<TMemoryDocument>();
        if (!OnlyKeys(object, path, {"url", "title", "forms", "frames", "frameCount", "fail"}) ||
            !Text(object, "url", path, document->url) || !Text(object, "title", path, document->title) ||
            !FailList(object, path, document->failing,
                      {"URL", "title", "forms", "forms.length", "forms.item", "frames", "EnumObjects", "BeginScan"}))
            return false;
        // frameCount must be a whole number that is not negative. toInt returns 0 for a fractional
        // or out-of-range double: 2 passes, while 2.5 or 3e9 differ from 0 and fail. An absent
        // count leaves the optional empty, so the document counts its browsers.
        QJsonValue count = object.value(QLatin1String("frameCount"));
        if (!count.isUndefined()) {
            if (!count.isDouble() || count.toDouble() < 0 || count.toDouble() != count.toInt())
                return Fail(path, "\"frameCount\" is not a count");
            document->frameCount = count.toInt();
        }
        QJsonArray forms, frames;
        if (!List(object, "forms", path, forms) || !List(object, "frames", path, frames))
            return false;
        for (qsizetype i = 0; i < forms.size(); ++i) {
            std::string at = path + ".forms[" + std::to_string(i) + "]";
            // A null entry stays as a null slot, so form positions keep matching their indices in
            // the JSON list.
            if (forms[i].isNull()) {
                document->forms.push_back(nullptr);
                continue;
            }
            MemoryFormPtr form;
            if (!forms[i].isObject())
                return Fail(at, "not an object");
            if (!Form(forms[i].toObject(), at, form))
                return false;
            document->forms.push_back(form);
        }
        for (qsizetype i = 0; i < frames.size(); ++i) {
            std::string at = path + ".frames[" + std::to_string(i) + "]";
            if (!frames[i].isObject())
                return Fail(at, "not an object");
            QJsonObject entry = frames[i].toObject();
            UnknownPtr embedded;
            // An entry with "object" is a plug-in. Any other entry becomes a frame browser whose
            // window stays 0, so it answers no window handle.
            if (entry.contains(QLatin1String("object"))) {
                if (!Object(entry, at, embedded))
                    return false;
            } else {
                auto frame = std::make_shared<TMemoryBrowser>();
                if (!Browser(entry, at, *frame))
                    return false;
                embedded = frame;
            }
            document->embeddings.push_back(embedded);
        }
        out = document;
        return true;
    }

    bool Form(const QJsonObject& object, const std::string& path, MemoryFormPtr& out) {
        auto form = std::make_shared<TMemoryForm>();
        if (!OnlyKeys(object, path, {"elements", "fail"}) ||
            !FailList(object, path, form->failing, {"Elements", "Length", "Item", "Elements.Length", "Elements.Item"}))
            return false;
        QJsonArray list;
        // A null "elements" means the form answers no collection at all. An absent "elements"
        // gives an empty collection, and hasElements stays true.
        if (object.value(QLatin1String("elements")).isNull())
            form->hasElements = false;
        else if (!List(object, "elements", path, list))
            return false;
        for (qsizetype i = 0; i < list.size(); ++i) {
            std::string at = path + ".elements[" + std::to_string(i) + "]";
            if (list[i].isNull()) {
                form->elements.push_back(nullptr);
                continue;
            }
            if (!list[i].isObject())
                return Fail(at, "not an object");
            QJsonObject e = list[i].toObject();
            // Type and name start empty and stay so when their keys are absent.
            auto element = std::make_shared<TMemoryElement>("", "");
            if (!OnlyKeys(e, at, {"type", "name", "value", "attributes", "fail"}) ||
                !Text(e, "type", at, element->type) || !Text(e, "name", at, element->name) ||
                !Text(e, "value", at, element->value) ||
                !FailList(e, at, element->failing, {"Type", "Name", "Value", "SetValue"}))
                return false;
            QJsonValue attributeValue = e.value(QLatin1String("attributes"));
            if (!attributeValue.isUndefined() && !attributeValue.isObject())
                return Fail(at, "\"attributes\" is not an object");
            const QJsonObject attributes = attributeValue.toObject();
            for (auto it = attributes.begin(); it != attributes.end(); ++it) {
                std::string value;
                // Each attribute is wrapped in a one-key object, so Text applies the same string
                // check and code-page conversion as any other text.
                QJsonObject one{{it.key(), it.value()}};
                if (!Text(one, it.key().toUtf8().constData(), at + ".attributes", value))
                    return false;
                element->attributes[it.key().toStdString()] = value;
            }
            form->elements.push_back(element);
        }
        out = form;
        return true;
    }

    std::string& error_;
};

// The shell is read before the windows. An absent "shell" becomes an empty object, which passes
// both checks.
bool Loader::Model(const QJsonObject& root, TMemoryBrowserModel& model) {
    if (!OnlyKeys(root, "model", {"windows", "shell"}))
        return false;
    QJsonValue shellValue = root.value(QLatin1String("shell"));
    if (!shellValue.isUndefined() && !shellValue.isObject())
        return Fail("shell", "not an object");
    QJsonObject shell = shellValue.toObject();
    std::set<std::string> shellFailing;
    if (!OnlyKeys(shell, "shell", {"fail"}) ||
        !FailList(shell, "shell", shellFailing, {"Count", "Item", "Events", "Create"}))
        return false;
    // "Create" is not an operation of the collection: it is taken out of the set and becomes
    // failCreate. The remaining names go to the collection's own failing set.
    model.failCreate = shellFailing.erase("Create") != 0;
    model.Shell().failing.insert(shellFailing.begin(), shellFailing.end());

    QJsonArray windows;
    if (!List(root, "windows", "model", windows))
        return false;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        std::string at = "windows[" + std::to_string(i) + "]";
        if (!windows[i].isObject())
            return Fail(at, "not an object");
        QJsonObject w = windows[i].toObject();
        if (!OnlyKeys(w, at, {"id", "class", "view", "browser"}))
            return false;
        std::string id, className, viewName;
        if (!Text(w, "id", at, id) || !Text(w, "class", at, className) || !Text(w, "view", at, viewName))
            return false;
        const bool isBrowser = w.contains(QLatin1String("browser"));
        // An empty or absent view keeps the default: Html for a browser window, Blank otherwise. A
        // named view overrides the default, and any other non-empty name fails.
        TBrowserView view = isBrowser ? TBrowserView::Html : TBrowserView::Blank;
        if (viewName == "html")
            view = TBrowserView::Html;
        else if (viewName == "document")
            view = TBrowserView::OtherDocument;
        else if (viewName == "folder")
            view = TBrowserView::Folder;
        else if (viewName == "blank")
            view = TBrowserView::Blank;
        else if (!viewName.empty())
            return Fail(at, "unknown view \"" + viewName + "\"");
        WindowHandle handle = 0;
        if (isBrowser) {
            if (!w.value(QLatin1String("browser")).isObject())
                return Fail(at + ".browser", "not an object");
            // The browser is added to the model before its description is checked. If that
            // description fails, the browser stays in the model half filled. Each window goes to
            // the back, so list order stays front first.
            MemoryBrowserPtr browser =
                model.AddBrowser(nullptr, view, className.empty() ? std::string(BrowserFrameClass) : className);
            if (!Browser(w.value(QLatin1String("browser")).toObject(), at + ".browser", *browser))
                return false;
            handle = browser->window;
        } else {
            // Only a browser window has a default class; a plain window has none to fall back on.
            if (className.empty())
                return Fail(at, "a window without a browser needs a \"class\"");
            handle = model.AddWindow(className, view);
        }
        // An empty id leaves the window unnamed.
        if (!id.empty())
            model.Name(id, handle);
    }
    return true;
}

} // namespace

bool LoadMemoryBrowserModel(const QByteArray& json, TMemoryBrowserModel& model, std::string& error) {
    QJsonParseError parseError;
    // A null document means the parse failed; the message carries Qt's reason and the byte offset.
    QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull()) {
        error =
            "not JSON: " + parseError.errorString().toStdString() + " at offset " + std::to_string(parseError.offset);
        return false;
    }
    // Valid JSON whose root is an array or a scalar is refused as well.
    if (!document.isObject()) {
        error = "model: not an object";
        return false;
    }
    // The temporary Loader writes straight into `error`.
    return Loader(error).Model(document.object(), model);
}

bool LoadMemoryBrowserModelFile(const std::string& path, TMemoryBrowserModel& model, std::string& error) {
    QFile file(QString::fromStdString(path));
    // An open failure reports the path and Qt's reason, in the same "where: what" form the Loader
    // uses.
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + ": " + file.errorString().toStdString();
        return false;
    }
    return LoadMemoryBrowserModel(file.readAll(), model, error);
}
