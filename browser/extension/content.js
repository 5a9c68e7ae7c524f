// Vorkey's content script: runs in every frame, in the extension's isolated world.
//
// It reads its document's title and forms for the service worker, writes values into the fields of its
// last read, takes a frozen copy of its forms when the user is about to leave the page (the page being
// left cannot be read once the navigation is in flight), and says when a password field appears in a
// document that has already loaded.
//
// Everything is read through the DOM's own prototype getters, captured when the script starts: a page
// can shadow document.forms or form.elements with named elements (<form name="forms">,
// <input name="elements">), and whatever it does to its own objects never reaches this world, but a
// named element does. Every read of a page object may throw; a failure skips that object only.
(() => {
    'use strict';

    // A second injection into the same document (the manifest's and one made at install or start)
    // stays quiet, unless the first belongs to an extension instance that is gone: then it takes over.
    const GUARD = '__vorkeyContentScript';
    const prior = globalThis[GUARD];
    if (prior) {
        if (prior.alive()) {
            return;
        }
        prior.stop();
    }

    const LIMITS = {title: 1024, type: 64, name: 1024, value: 4096};
    const MAX_FORMS = 5000;
    const MAX_ELEMENTS = 20000;
    // How many bytes of JSON a document's part may take: the wire takes 1 MiB per message, the rest is
    // left for the reply's envelope (address, origin, document ID).
    const PART_BUDGET = 1024 * 1024 - 80 * 1024;
    // Inputs outside any form are looked for among at most this many inputs.
    const MAX_LOOSE_SCAN = 200000;
    // Single-line inputs that are offered in the form of inputs outside any form.
    const LOOSE_TYPES = new Set(['text', 'password', 'email', 'tel', 'url', 'search', 'number']);
    const LATE_INTERVAL_MS = 1000;

    // ---- the DOM's own functions, captured before any use ----
    const apply = Reflect.apply;
    const getOwn = Object.getOwnPropertyDescriptor;
    const getterOf = (proto, name) => (getOwn(proto, name) || {}).get;
    const setterOf = (proto, name) => (getOwn(proto, name) || {}).set;
    const runtime = chrome.runtime;
    const sendMessage = runtime.sendMessage;
    // A message to the service worker; a context whose extension instance is gone throws at once.
    // A script whose extension instance is gone (reloaded, updated, removed) takes itself out.
    function sendToWorker(message) {
        try {
            return apply(sendMessage, runtime, [message]);
        } catch (e) {
            if (!alive()) {
                stop();
            }
            return Promise.reject(e);
        }
    }
    const dom = {
        forms: getterOf(Document.prototype, 'forms'),
        title: getterOf(Document.prototype, 'title'),
        readyState: getterOf(Document.prototype, 'readyState'),
        byTag: Document.prototype.getElementsByTagName,
        elements: getterOf(HTMLFormElement.prototype, 'elements'),
        requestSubmit: HTMLFormElement.prototype.requestSubmit,
        length: getterOf(HTMLCollection.prototype, 'length'),
        item: HTMLCollection.prototype.item,
        localName: getterOf(Element.prototype, 'localName'),
        getAttribute: Element.prototype.getAttribute,
        matches: Element.prototype.matches,
        querySelector: Element.prototype.querySelector,
        querySelectorAll: Document.prototype.querySelectorAll,
        isConnected: getterOf(Node.prototype, 'isConnected'),
        ownerDocument: getterOf(Node.prototype, 'ownerDocument'),
        nodeType: getterOf(Node.prototype, 'nodeType'),
        focus: HTMLElement.prototype.focus,
        dispatchEvent: EventTarget.prototype.dispatchEvent,
        addListener: EventTarget.prototype.addEventListener,
        removeListener: EventTarget.prototype.removeEventListener,
        eventTarget: getterOf(Event.prototype, 'target'),
        key: getterOf(KeyboardEvent.prototype, 'key'),
        persisted: getterOf(PageTransitionEvent.prototype, 'persisted'),
        observe: MutationObserver.prototype.observe,
        disconnect: MutationObserver.prototype.disconnect,
        recordAdded: getterOf(MutationRecord.prototype, 'addedNodes'),
        nodeListLength: getterOf(NodeList.prototype, 'length'),
        nodeListItem: NodeList.prototype.item,
    };
    const EventCtor = Event;
    const InputEventCtor = InputEvent;
    const MutationObserverCtor = MutationObserver;
    const setTimer = setTimeout;
    const now = Date.now;

    // The form controls that are read, by local name, each with its interface's own accessors.
    const controls = {};
    for (const [tag, ctor] of [
        ['input', HTMLInputElement],
        ['textarea', HTMLTextAreaElement],
        ['select', HTMLSelectElement],
        ['button', HTMLButtonElement],
        ['output', HTMLOutputElement],
        ['fieldset', HTMLFieldSetElement],
        ['object', HTMLObjectElement],
    ]) {
        const p = ctor.prototype;
        controls[tag] = {
            type: getterOf(p, 'type'),
            name: getterOf(p, 'name'),
            value: getterOf(p, 'value'),
            setValue: setterOf(p, 'value'),
            form: getterOf(p, 'form'),
        };
    }
    const input = controls.input;

    // The frame containers and their windows' getters.
    const containerWindow = {};
    for (const [tag, ctor] of [
        ['iframe', HTMLIFrameElement],
        ['frame', HTMLFrameElement],
        ['object', HTMLObjectElement],
        ['embed', HTMLEmbedElement],
    ]) {
        containerWindow[tag] = getterOf(ctor.prototype, 'contentWindow');
    }

    const call = (fn, self, ...args) => apply(fn, self, args);
    const text = v => (typeof v === 'string' ? v : '');

    // A text cut to at most max UTF-16 code units, never through the middle of a surrogate pair.
    function cut(s, max) {
        if (s.length <= max) {
            return s;
        }
        let end = max;
        const c = s.charCodeAt(end - 1);
        if (c >= 0xd800 && c <= 0xdbff) {
            end--;
        }
        return s.slice(0, end);
    }

    // The bytes a text takes as a JSON string on the wire (UTF-8, escapes included).
    const encoder = new TextEncoder();
    const plain = /^[\x20\x21\x23-\x5b\x5d-\x7e]*$/;
    function jsonBytes(s) {
        return plain.test(s) ? s.length + 2 : encoder.encode(JSON.stringify(s)).length;
    }

    function collectionItems(collection, max) {
        const items = [];
        const n = Math.min(call(dom.length, collection), max);
        for (let i = 0; i < n; i++) {
            items.push(call(dom.item, collection, i));
        }
        return items;
    }

    function describe(element) {
        const kind = controls[call(dom.localName, element)];
        if (!kind) {
            return {type: '', name: text(call(dom.getAttribute, element, 'name')), value: ''};
        }
        return {
            type: text(kind.type ? call(kind.type, element) : ''),
            name: text(kind.name ? call(kind.name, element) : ''),
            value: text(kind.value ? call(kind.value, element) : ''),
        };
    }

    // The inputs of single-line types that have no form owner, in document order.
    function looseInputs(max) {
        const found = [];
        const all = call(dom.byTag, document, 'input');
        const n = Math.min(call(dom.length, all), MAX_LOOSE_SCAN);
        for (let i = 0; i < n && found.length < max; i++) {
            try {
                const el = call(dom.item, all, i);
                if (call(input.form, el) === null && LOOSE_TYPES.has(call(input.type, el))) {
                    found.push(el);
                }
            } catch (e) {
                // not an HTML input (an element of another namespace named "input")
            }
        }
        return found;
    }

    // The document's part of a read: its title and forms (the forms' elements as the DOM reports them,
    // then one more form for the inputs outside any form), cut to the counts and sizes the wire allows.
    // Also answers the element references, by form and element position, for a later write.
    function readPart() {
        let budget = PART_BUDGET;
        let title = '';
        try {
            title = cut(text(call(dom.title, document)), LIMITS.title);
        } catch (e) {
            // no title
        }
        budget -= jsonBytes(title) + 40;

        let formNodes = [];
        try {
            formNodes = collectionItems(call(dom.forms, document), MAX_FORMS);
        } catch (e) {
            // no forms collection
        }
        const lists = [];
        let total = 0;
        for (const form of formNodes) {
            if (total >= MAX_ELEMENTS) {
                break;
            }
            let list = [];
            try {
                list = collectionItems(call(dom.elements, form), MAX_ELEMENTS - total);
            } catch (e) {
                // a form without an element list counts as empty
            }
            total += list.length;
            lists.push(list);
        }
        if (lists.length < MAX_FORMS && total < MAX_ELEMENTS) {
            const loose = looseInputs(MAX_ELEMENTS - total);
            if (loose.length > 0) {
                lists.push(loose);
            }
        }

        const forms = [];
        const refs = [];
        for (const list of lists) {
            budget -= 16;
            if (budget < 0) {
                break;
            }
            const elements = [];
            const kept = [];
            for (const el of list) {
                let d = {type: '', name: '', value: ''};
                try {
                    d = describe(el);
                } catch (e) {
                    // an element that does not answer is listed without type, name and value
                }
                d.type = cut(d.type, LIMITS.type);
                d.name = cut(d.name, LIMITS.name);
                d.value = cut(d.value, LIMITS.value);
                const size = jsonBytes(d.type) + jsonBytes(d.name) + jsonBytes(d.value) + 28;
                if (size > budget) {
                    budget = -1;
                    break;
                }
                budget -= size;
                elements.push(d);
                kept.push(el);
            }
            forms.push({elements});
            refs.push(kept);
            if (budget < 0) {
                break;
            }
        }
        return {part: {title, forms, frameOrder: frameOrder()}, refs};
    }

    // Chromium lists a window's child frames (window[i]) in the order they were created, not in document
    // order. A child tells its position in that list (indexInParent); the parent tells which positions
    // its frame containers hold, in document order (frameOrder); together they give container order.
    // Frames whose container is not found (in a shadow tree) follow in the list's order.
    function frameOrder() {
        const order = [];
        try {
            const n = window.length;
            if (n === 0) {
                return order;
            }
            const windows = [];
            for (let i = 0; i < n; i++) {
                windows.push(window[i]);
            }
            const containers = call(dom.querySelectorAll, document, 'iframe, frame, object, embed');
            const count = call(dom.nodeListLength, containers);
            for (let c = 0; c < count && order.length < n; c++) {
                try {
                    const el = call(dom.nodeListItem, containers, c);
                    const get = containerWindow[call(dom.localName, el)];
                    const w = get ? call(get, el) : null;
                    const i = w ? windows.indexOf(w) : -1;
                    if (i >= 0 && !order.includes(i)) {
                        order.push(i);
                    }
                } catch (e) {
                    // a container of another namespace
                }
            }
            for (let i = 0; i < n; i++) {
                if (!order.includes(i)) {
                    order.push(i);
                }
            }
        } catch (e) {
            // no frames to tell
        }
        return order;
    }

    // This frame's position in its parent's list of child frames, or -1 for a top page.
    function indexInParent() {
        // A window's own "parent", "length" and indexed frames cannot be shadowed by named elements, and
        // a page's changes to them stay in its own world.
        try {
            const parent = window.parent;
            if (parent === window) {
                return -1;
            }
            const n = parent.length;
            for (let i = 0; i < n; i++) {
                if (parent[i] === window) {
                    return i;
                }
            }
        } catch (e) {
            // a parent that does not answer
        }
        return -1;
    }

    // ---- writes ----
    let lastRefs = [];

    function fire(el, type) {
        const event =
            type === 'input'
                ? new InputEventCtor('input', {bubbles: true, composed: true, inputType: 'insertReplacementText'})
                : new EventCtor(type, {bubbles: true});
        call(dom.dispatchEvent, el, event);
    }

    // Sets a value as typing would end: the DOM's own setter, then "input" and "change".
    function typeInto(el, value) {
        const kind = controls[call(dom.localName, el)];
        if ((kind !== controls.input && kind !== controls.textarea) || !kind.setValue) {
            return false;
        }
        if (!call(dom.isConnected, el) || call(dom.ownerDocument, el) !== document) {
            return false;
        }
        if (call(dom.matches, el, ':disabled')) {
            return false;
        }
        call(kind.setValue, el, value);
        typed();
        fire(el, 'input');
        fire(el, 'change');
        return true;
    }

    function applyWrites(writes) {
        let written = 0;
        for (const w of writes) {
            const el = (lastRefs[w.form] || [])[w.element];
            if (!el) {
                continue;
            }
            try {
                if (typeInto(el, w.value)) {
                    written++;
                }
            } catch (e) {
                // an element that refuses the value (a file input) is skipped
            }
        }
        return written;
    }

    // ---- diagnosis: typing as a user would, and submitting ----
    function firstInputNamed(name) {
        const all = call(dom.byTag, document, 'input');
        const n = call(dom.length, all);
        for (let i = 0; i < n; i++) {
            const el = call(dom.item, all, i);
            try {
                if (call(input.name, el) === name) {
                    return el;
                }
            } catch (e) {
                // not an HTML input
            }
        }
        return null;
    }

    function simulateType(name, value) {
        const el = firstInputNamed(name);
        if (!el) {
            return false;
        }
        call(dom.focus, el);
        return typeInto(el, value);
    }

    function simulateSubmit(name) {
        const el = firstInputNamed(name);
        const form = el && call(input.form, el);
        if (!form) {
            return false;
        }
        call(dom.requestSubmit, form);
        return true;
    }

    // ---- frozen copies ----
    // A copy taken at the user's own click or Enter key shows the fields as the user left them. What
    // the page's scripts do next (clear or hash the password, submit, leave) must not replace it: the
    // copies at the events that follow (submit, formdata, beforeunload, pagehide, a scripted click) are
    // taken only when something was typed or written since the user's copy.
    // A read for the capture while the document is still shown ("peek") answers the user's copy while
    // it stands, else the fields as they are now.
    let copySeq = 0;
    let userCopyStands = false;
    let userCopy = null;

    function userAction() {
        userCopy = takeCopy();
        userCopyStands = userCopy !== null;
    }

    function typed() {
        userCopyStands = false;
        userCopy = null;
    }

    function followUp() {
        if (!userCopyStands) {
            takeCopy();
        }
    }

    function takeCopy() {
        let part;
        try {
            part = readPart().part;
        } catch (e) {
            return null;
        }
        copySeq++;
        sendToWorker({type: 'frozen', seq: copySeq, part}).catch(() => {});
        return part;
    }

    // ---- late password fields ----
    let lastLate = 0;
    let lateTimer = 0;
    let loaded = false;

    function sendLate() {
        lateTimer = 0;
        lastLate = now();
        sendToWorker({type: 'late'}).catch(() => {});
    }

    function raiseLate() {
        if (lateTimer) {
            return;
        }
        const wait = lastLate + LATE_INTERVAL_MS - now();
        if (wait <= 0) {
            sendLate();
        } else {
            lateTimer = setTimer(sendLate, wait);
        }
    }

    function holdsPassword(node) {
        try {
            if (call(dom.nodeType, node) !== 1) {
                return false;
            }
            if (call(dom.localName, node) === 'input') {
                return call(input.type, node) === 'password';
            }
            return call(dom.querySelector, node, 'input[type="password" i]') !== null;
        } catch (e) {
            return false;
        }
    }

    const observer = new MutationObserverCtor(records => {
        if (!loaded) {
            return;
        }
        for (const record of records) {
            const added = call(dom.recordAdded, record);
            const n = call(dom.nodeListLength, added);
            for (let i = 0; i < n; i++) {
                if (holdsPassword(call(dom.nodeListItem, added, i))) {
                    raiseLate();
                    return;
                }
            }
        }
    });

    function watch() {
        loaded = true;
        call(dom.observe, observer, document, {childList: true, subtree: true});
    }

    // ---- the worker's requests ----
    function onRequest(message, sender, sendResponse) {
        if (sender.id !== runtime.id || message === null || typeof message !== 'object') {
            return false;
        }
        switch (message.type) {
        case 'read': {
            const r = readPart();
            lastRefs = r.refs;
            sendResponse(r.part);
            return false;
        }
        case 'peek':
            sendResponse(userCopyStands ? userCopy : readPart().part);
            return false;
        case 'write':
            sendResponse({written: Array.isArray(message.writes) ? applyWrites(message.writes) : 0});
            return false;
        case 'index':
            sendResponse({index: indexInParent()});
            return false;
        case 'announce':
            announce().then(
                () => sendResponse({ok: true}),
                () => sendResponse({ok: false}));
            return true;
        case 'names': {
            const names = Array.isArray(message.names) ? message.names : [];
            sendResponse({has: names.map(n => typeof n === 'string' && firstInputNamed(n) !== null)});
            return false;
        }
        case 'type':
            sendResponse({ok: simulateType(String(message.name), String(message.value))});
            return false;
        case 'submit':
            sendResponse({ok: simulateSubmit(String(message.name))});
            return false;
        default:
            return false;
        }
    }

    // Tells the worker this document has our script ("complete": it had loaded before the script ran).
    function announce() {
        const complete = call(dom.readyState, document) === 'complete';
        return sendToWorker({type: 'ready', index: indexInParent(), complete});
    }

    // ---- wiring ----
    const listeners = [
        // Capture phase on the window: before the page's own handlers can change or clear the fields.
        ['click', event => (event.isTrusted ? userAction() : followUp())],
        ['keydown', event => {
            if (call(dom.key, event) === 'Enter') {
                if (event.isTrusted) {
                    userAction();
                } else {
                    followUp();
                }
            }
        }],
        ['input', event => {
            if (event.isTrusted) {
                typed();
            }
        }],
        ['submit', followUp],
        ['formdata', followUp],

        ['pagehide', followUp],
        ['pageshow', event => {
            if (call(dom.persisted, event)) {
                typed();
                announce().catch(() => {});
            }
        }],
        ['load', event => {
            if (call(dom.eventTarget, event) === document && !loaded) {
                watch();
            }
        }],
    ];
    // A page can dispatch events of any shape under these names; a listener that meets one fails
    // quietly.
    for (const entry of listeners) {
        const fn = entry[1];
        entry[1] = event => {
            try {
                fn(event);
            } catch (e) {
                // not an event of the expected kind
            }
        };
        call(dom.addListener, window, entry[0], entry[1], true);
    }
    runtime.onMessage.addListener(onRequest);

    function alive() {
        try {
            return Boolean(runtime.id);
        } catch (e) {
            return false;
        }
    }

    function stop() {
        for (const [type, fn] of listeners) {
            call(dom.removeListener, window, type, fn, true);
        }
        call(dom.disconnect, observer);
        try {
            runtime.onMessage.removeListener(onRequest);
        } catch (e) {
            // the extension instance is gone
        }
    }

    Object.defineProperty(globalThis, GUARD, {configurable: true, value: {alive, stop}});

    if (call(dom.readyState, document) === 'complete') {
        watch();
    }
    announce().catch(() => {});
})();
