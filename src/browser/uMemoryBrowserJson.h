// Loads an in-memory browser from a small JSON description, so tests and demonstrations share fixtures.
//
// The description is one object:
//
//   {
//     "windows": [ WINDOW, ... ],      top-level windows in z-order, front first
//     "shell": { "fail": [ ... ] }     optional; failing operations of the shell window collection:
//                                      "Count", "Item", "Events", and "Create" (it cannot be created)
//   }
//
//   WINDOW = {
//     "id": "news",                    optional; names the window for Window("news") and Browser("news")
//     "class": "IEFrame",              the window class; "IEFrame" by default for a browser window
//     "view": "html",                  what its child windows show: "html" (an HTML page), "document"
//                                      (another kind of document), "folder" or "blank" (no child
//                                      windows); "html" by default for a browser window, else "blank"
//     "browser": BROWSER               optional; the window's browser, registered in the shell window
//                                      collection in the order of the list
//   }
//
//   BROWSER = {
//     "document": DOCUMENT | OBJECT | null,   what the browser shows; null: nothing
//     "fail": [ ... ]                  "HWND", "Document", "Events" (no event connection)
//   }
//
//   DOCUMENT = {
//     "url": "http://...", "title": "...",
//     "forms": [ FORM | null, ... ],   null: a position that answers no form
//     "frames": [ BROWSER | OBJECT, ... ],   embedded objects in container order: a frame is a browser
//                                      with a document of its own; an OBJECT is a plug-in, no browser
//     "frameCount": 2,                 optional; the number of frames the document reports, by
//                                      default the number of browsers in "frames"
//     "fail": [ ... ]                  "URL", "title", "forms", "forms.length", "forms.item", "frames",
//                                      "EnumObjects", "BeginScan"
//   }
//
//   OBJECT = { "object": "Shockwave Flash" }   anything that is neither a browser nor an HTML document
//
//   FORM = {
//     "elements": [ ELEMENT | null, ... ] | null,   null: the form answers no element collection
//     "fail": [ ... ]                  "Elements", "Length", "Item", "Elements.Length", "Elements.Item"
//   }
//
//   ELEMENT = {
//     "type": "text", "name": "userid", "value": "",
//     "attributes": { "id": "...", "label": "..." },   optional; other attributes, never read by a scan
//     "fail": [ ... ]                  "Type", "Name", "Value", "SetValue"
//   }
//
// Texts are UTF-8 in the file and become code-page bytes (CodePage::Current()) in the model. Unknown
// keys are refused, so a misspelt key does not pass unnoticed.
#pragma once

#include "uMemoryBrowser.h"

#include <QByteArray>

#include <string>

// Adds the described windows and browsers to the model. On failure `error` says what is wrong and where
// (for example "windows[0].browser.document.forms[1]: unknown key \"element\""); the model may then
// hold part of the description.
bool LoadMemoryBrowserModel(const QByteArray& json, TMemoryBrowserModel& model, std::string& error);
bool LoadMemoryBrowserModelFile(const std::string& path, TMemoryBrowserModel& model, std::string& error);
