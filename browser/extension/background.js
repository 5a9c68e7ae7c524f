// Vorkey's service worker: the browser side of the connection to the desktop program.
//
// It keeps one native-messaging port to the bridge (vorkey-bridge, which relays to the program), turns
// the browser's tab, window and navigation events into the program's events, and answers the program's
// requests (read, write, frozen, open, simulate) with one reply each, asking the content scripts of the
// frames concerned. The messages and their shapes are stated in src/browser/uBrowserMessages.h.
//
// Trust: a frame's address, origin and document ID come from the browser (webNavigation, and the sender
// the browser names for a content script's message), never from what a content script says. Every
// message, from the program or from a content script, is checked for shape and size before use.
//
// All state is rebuilt from chrome.tabs and chrome.webNavigation when the worker starts again; an open
// native port keeps the worker alive.
'use strict';

const HOST_NAME = 'com.brenmar.vorkey';
const PROTOCOL_VERSION = 1;
const LIMITS = {url: 8192, title: 1024, type: 64, name: 1024, value: 4096, documentId: 128, agent: 256, origin: 1024};
const MAX_FORMS = 5000;
const MAX_ELEMENTS = 20000;
const MAX_MESSAGE_BYTES = 1024 * 1024;
// What a reply may take beside its documents (type, id, members), kept well clear of the limit.
const ENVELOPE_BYTES = 1024;
const MAX_ERROR = 512;
const CONTENT_TIMEOUT_MS = 1500;
const RETRY_FIRST_MS = 500;
const RETRY_MAX_MS = 5000;
// A port that stayed open this long worked: the next reconnection starts again with the short delay.
const PORT_PROVEN_MS = 10000;
// The frames of a tab as a navigation started, kept for the capture's "frozen" request that follows.
const LEAVING_KEEP_MS = 30000;
const COPY_KEEP_MS = 2 * 60 * 1000;
const MAX_COPIES = 200;
const MAX_KNOWN_DOCUMENTS = 20000;
// Frames kept per tab (frames that came and went stay until the next top document).
const MAX_TAB_FRAMES = 1000;

// ---- small helpers ----

// Tab numbers fit 31 bits in both browsers; frame numbers do in Chromium, but Firefox's are larger, up
// to the whole numbers a JSON number holds exactly.
const isTabId = v => Number.isInteger(v) && v >= 0 && v <= 0x7fffffff;
const isFrameId = v => Number.isSafeInteger(v) && v >= 0;
const isRequestId = v => Number.isSafeInteger(v) && v >= 0;
const isText = (v, max) => typeof v === 'string' && v.length <= max;
const isRecord = v => v !== null && typeof v === 'object' && !Array.isArray(v);

// A text cut to at most max UTF-16 code units, never through the middle of a surrogate pair.
function cut(value, max) {
    const s = typeof value === 'string' ? value : '';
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

// The bytes a value takes as JSON on the wire: the browser sends what JSON.stringify gives, in UTF-8.
const encoder = new TextEncoder();
const plain = /^[\x20\x21\x23-\x5b\x5d-\x7e]*$/;
function jsonBytes(value) {
    if (typeof value === 'string' && plain.test(value)) {
        return value.length + 2;
    }
    return encoder.encode(JSON.stringify(value)).length;
}

function withTimeout(promise, ms, what) {
    let timer;
    const timeout = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(what)), ms);
    });
    return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

function errorText(e) {
    return cut(e && e.message ? String(e.message) : String(e), MAX_ERROR);
}

// ---- what the worker knows of documents, from the browser ----

// documentId -> {tab, frame, origin, url, index}: documents whose content script announced itself.
const documents = new Map();
// documentId -> {tab, frame, origin, url, seq, part, time}: each document's latest frozen copy.
const copies = new Map();
// tab -> {time, frames: Promise of the tab's frames}: the page as its last navigation started.
const leaving = new Map();
// tab -> Map of frameId -> frame ({frameId, parentFrameId, parentDocumentId, documentId, frameType, url}):
// the document each frame shows, as this worker learned of it from the navigation events, in their order.
const shownFrames = new Map();
// tab -> how many commits this worker has seen, so that a late answer of the browser never replaces what
// a newer commit told.
const commitCounts = new Map();
// tab -> JSON of the TAB last sent, so that only real changes become tabUpdated.
const lastTabs = new Map();
// Tabs whose content scripts are being injected after install or start.
const injecting = new Set();
// tab -> documentId of the top document whose load has completed: a content script announcing itself
// after that (a busy machine can deliver its message after the load's event) makes the load news again.
const completedTops = new Map();
let focusedWindow = chrome.windows.WINDOW_ID_NONE;
let lastFront = -1;

function remember(map, key, value, max) {
    map.delete(key);
    map.set(key, value);
    while (map.size > max) {
        map.delete(map.keys().next().value);
    }
}

function forgetTab(tabId) {
    for (const map of [documents, copies]) {
        for (const [id, d] of map) {
            if (d.tab === tabId) {
                map.delete(id);
            }
        }
    }
    leaving.delete(tabId);
    shownFrames.delete(tabId);
    commitCounts.delete(tabId);
    lastTabs.delete(tabId);
    completedTops.delete(tabId);
}

// ---- the native port ----

let port = null;
let helloSent = false;
let portOpenedAt = 0;
let portHeard = false;
let retryDelay = RETRY_FIRST_MS;
let retryTimer = null;

// Events and the hello go out in the order the browser raised them: each is built by one task of this
// chain, after the one before has finished.
let chain = Promise.resolve();
function later(task) {
    chain = chain.then(task).catch(e => console.warn('vorkey:', e));
    return chain;
}

function post(p, message) {
    if (p !== port) {
        return;
    }
    try {
        p.postMessage(message);
    } catch (e) {
        console.warn('vorkey: post failed', e);
    }
}

// An event goes out only on a connection that has had its hello.
function postEvent(message) {
    if (port && helloSent) {
        post(port, message);
    }
}

function connect() {
    retryTimer = null;
    if (port) {
        return;
    }
    let p;
    try {
        p = chrome.runtime.connectNative(HOST_NAME);
    } catch (e) {
        scheduleReconnect(false);
        return;
    }
    port = p;
    helloSent = false;
    portOpenedAt = Date.now();
    portHeard = false;
    p.onMessage.addListener(message => onPortMessage(p, message));
    p.onDisconnect.addListener(() => {
        void chrome.runtime.lastError;
        dropPort(p);
    });
    later(() => sendHello(p));
}

function dropPort(p) {
    if (p !== port) {
        return;
    }
    port = null;
    helloSent = false;
    try {
        p.disconnect();
    } catch (e) {
        // already closed
    }
    scheduleReconnect(portHeard || Date.now() - portOpenedAt >= PORT_PROVEN_MS);
}

// Tries again later: soon after a connection that worked, else with a delay that doubles up to its
// limit. There is never more than one port or one pending attempt.
function scheduleReconnect(worked) {
    if (retryTimer !== null || port) {
        return;
    }
    if (worked) {
        retryDelay = RETRY_FIRST_MS;
    }
    const delay = retryDelay;
    retryDelay = Math.min(retryDelay * 2, RETRY_MAX_MS);
    retryTimer = setTimeout(connect, delay);
}

function onPortMessage(p, message) {
    if (p !== port) {
        return;
    }
    if (isRecord(message) && message.type === 'notRunning') {
        dropPort(p);
        return;
    }
    portHeard = true;
    handleRequest(p, message);
}

async function sendHello(p) {
    await rebuilt;
    if (p !== port) {
        return;
    }
    const tabs = await chrome.tabs.query({});
    const infos = await Promise.all(tabs.map(tabInfo));
    const front = await frontTab();
    if (p !== port) {
        return;
    }
    post(p, {
        type: 'hello',
        version: PROTOCOL_VERSION,
        agent: cut(navigator.userAgent, LIMITS.agent),
        tabs: infos,
        front,
    });
    helloSent = true;
    lastTabs.clear();
    for (const info of infos) {
        lastTabs.set(info.tab, JSON.stringify(info));
    }
    lastFront = front;
}

// ---- tabs and focus ----

// The TAB of a tab: address and title from chrome.tabs, "html" when the content script of the
// document its top frame shows now has announced itself.
async function tabInfo(tab) {
    let html = false;
    try {
        const top = await chrome.webNavigation.getFrame({tabId: tab.id, frameId: 0});
        html = Boolean(top && documents.has(top.documentId));
    } catch (e) {
        // a tab without a top frame yet
    }
    return {
        tab: tab.id,
        window: tab.windowId,
        url: cut(tab.url, LIMITS.url),
        title: cut(tab.title, LIMITS.title),
        html,
    };
}

async function tabInfoById(tabId) {
    try {
        return await tabInfo(await chrome.tabs.get(tabId));
    } catch (e) {
        return null;
    }
}

function noteTab(info) {
    lastTabs.set(info.tab, JSON.stringify(info));
}

// A tabUpdated when what is known of the tab changed since it was last sent.
async function updateTab(tabId) {
    const info = await tabInfoById(tabId);
    if (!info) {
        return;
    }
    const json = JSON.stringify(info);
    if (lastTabs.get(tabId) === json) {
        return;
    }
    lastTabs.set(tabId, json);
    postEvent({type: 'tabUpdated', tab: info});
}

// The front-most tab: the active tab of the focused window, or of the window focused last while the
// focus is outside the browser (it is still the top browser window); -1 without any window.
async function frontTab() {
    let win = null;
    if (focusedWindow !== chrome.windows.WINDOW_ID_NONE) {
        win = await chrome.windows.get(focusedWindow).catch(() => null);
    }
    if (!win) {
        win = await chrome.windows.getLastFocused().catch(() => null);
    }
    if (!win) {
        return -1;
    }
    const [tab] = await chrome.tabs.query({active: true, windowId: win.id});
    return tab ? tab.id : -1;
}

async function checkFront() {
    const front = await frontTab();
    if (front >= 0 && front !== lastFront) {
        lastFront = front;
        postEvent({type: 'focus', tab: front});
    }
}

chrome.tabs.onCreated.addListener(tab => {
    later(async () => {
        const info = await tabInfo(tab);
        noteTab(info);
        postEvent({type: 'tabOpened', tab: info});
    });
});

chrome.tabs.onRemoved.addListener(tabId => {
    later(() => {
        forgetTab(tabId);
        postEvent({type: 'tabClosed', tab: tabId});
    });
});

chrome.tabs.onReplaced.addListener((addedTabId, removedTabId) => {
    later(async () => {
        forgetTab(removedTabId);
        postEvent({type: 'tabClosed', tab: removedTabId});
        const info = await tabInfoById(addedTabId);
        if (info) {
            noteTab(info);
            postEvent({type: 'tabOpened', tab: info});
        }
    });
    later(checkFront);
});

chrome.tabs.onUpdated.addListener((tabId, change) => {
    if ('url' in change || 'title' in change || 'status' in change) {
        later(() => updateTab(tabId));
    }
});

chrome.tabs.onAttached.addListener(tabId => {
    later(() => updateTab(tabId));
    later(checkFront);
});

chrome.tabs.onActivated.addListener(() => later(checkFront));

chrome.windows.onFocusChanged.addListener(windowId => {
    // Losing the focus to another program leaves the browser's top window as it was.
    if (windowId === chrome.windows.WINDOW_ID_NONE) {
        return;
    }
    focusedWindow = windowId;
    later(checkFront);
});

chrome.windows.onRemoved.addListener(windowId => {
    if (windowId === focusedWindow) {
        focusedWindow = chrome.windows.WINDOW_ID_NONE;
    }
    later(checkFront);
});

// ---- navigation ----

// A prerendered page runs in a top frame of its own that is not its tab's (yet).
const isTabFrame = d => d.tabId >= 0 && !(d.frameType === 'outermost_frame' && d.frameId !== 0);

// A frame as the frame lists of these requests hold it.
function frameRecord(d) {
    return {
        frameId: d.frameId,
        parentFrameId: d.parentFrameId,
        parentDocumentId: d.parentDocumentId,
        documentId: d.documentId,
        frameType: d.frameType,
        url: d.url,
    };
}

const isShown = f => f.documentLifecycle === undefined || f.documentLifecycle === 'active';

// A document committed in a frame: it replaces the frame's document; a new top document replaces them all.
function noteCommitted(d) {
    commitCounts.set(d.tabId, (commitCounts.get(d.tabId) || 0) + 1);
    if (!isText(d.documentId, LIMITS.documentId) || d.documentId === '') {
        return;
    }
    let frames = shownFrames.get(d.tabId);
    if (!frames || d.frameId === 0) {
        frames = new Map();
        shownFrames.set(d.tabId, frames);
    }
    frames.delete(d.frameId);
    frames.set(d.frameId, frameRecord(d));
    for (const frameId of frames.keys()) {
        if (frames.size <= MAX_TAB_FRAMES) {
            break;
        }
        if (frameId !== 0) {
            frames.delete(frameId);
        }
    }
}

// The tab's frames as the browser lists them (webNavigation.getAllFrames), taken as the frames shown.
function setShownFrames(tabId, all) {
    const shown = all.filter(isShown);
    if (shown.some(f => f.frameId === 0)) {
        shownFrames.set(tabId, new Map(shown.slice(0, MAX_TAB_FRAMES).map(f => [f.frameId, frameRecord(f)])));
    }
}

// The tab's top document changed without a commit this worker saw (a prerendered page that was
// activated): the browser is asked for the tab's frames, unless a commit comes first.
async function resyncFrames(tabId) {
    const count = commitCounts.get(tabId) || 0;
    const all = await chrome.webNavigation.getAllFrames({tabId}).catch(() => null);
    if (all && (commitCounts.get(tabId) || 0) === count) {
        setShownFrames(tabId, all);
    }
}

// The tab's frames as this worker knows them now, top page first; null without a top page.
function knownFrames(tabId) {
    const frames = shownFrames.get(tabId);
    const top = frames && frames.get(0);
    if (!top) {
        return null;
    }
    return [top].concat([...frames.values()].filter(f => f.frameId !== 0 && f.frameType !== 'outermost_frame'));
}

chrome.webNavigation.onBeforeNavigate.addListener(d => {
    if (!isTabFrame(d)) {
        return;
    }
    // The page as the navigation starts, for the capture that follows. The browser may have committed
    // the new document already when this event reaches the worker (a quick server, a busy worker), so
    // the browser is not asked now: the frames are those this worker knows, whose commits came in
    // order before this event. Without them (the worker started lately), the browser is asked.
    const known = knownFrames(d.tabId);
    const frames = known ? Promise.resolve(known) : tabFrames(d.tabId).catch(() => []);
    leaving.set(d.tabId, {time: Date.now(), frames});
    later(() => postEvent({type: 'beforeNavigate', tab: d.tabId, frame: d.frameId, url: cut(d.url, LIMITS.url)}));
});

chrome.webNavigation.onCommitted.addListener(d => {
    if (!isTabFrame(d)) {
        return;
    }
    noteCommitted(d);
    if (d.frameId === 0) {
        completedTops.delete(d.tabId);
        later(() => updateTab(d.tabId));
    }
});

// A document that changed its address without a new document keeps its frame; the address follows.
function noteAddress(d) {
    const frame = isTabFrame(d) && shownFrames.has(d.tabId) ? shownFrames.get(d.tabId).get(d.frameId) : null;
    if (frame && (d.documentId === undefined || d.documentId === frame.documentId)) {
        frame.url = d.url;
    }
}
chrome.webNavigation.onHistoryStateUpdated.addListener(noteAddress);
chrome.webNavigation.onReferenceFragmentUpdated.addListener(noteAddress);

chrome.webNavigation.onCompleted.addListener(d => {
    if (!isTabFrame(d)) {
        return;
    }
    const top = d.frameId === 0 && shownFrames.has(d.tabId) ? shownFrames.get(d.tabId).get(0) : null;
    if (d.frameId === 0 && (!top || top.documentId !== d.documentId)) {
        resyncFrames(d.tabId);
    }
    if (d.frameId === 0 && isText(d.documentId, LIMITS.documentId)) {
        completedTops.set(d.tabId, d.documentId);
    }
    later(() => documentComplete(d.tabId, d.frameId, d.url, false));
});

async function documentComplete(tabId, frameId, url, late) {
    const info = await tabInfoById(tabId);
    if (!info) {
        return;
    }
    noteTab(info);
    postEvent({type: 'documentComplete', tab: info, frame: frameId, url: cut(url, LIMITS.url), late});
}

// The tab's frames, top page first, then in webNavigation's order; only documents that are shown now.
async function tabFrames(tabId) {
    const all = (await chrome.webNavigation.getAllFrames({tabId})) || [];
    const shown = all.filter(f => f.documentLifecycle === undefined || f.documentLifecycle === 'active');
    const top = shown.filter(f => f.frameId === 0);
    return top.concat(shown.filter(f => f.frameId !== 0 && f.frameType !== 'outermost_frame'));
}

// ---- content scripts ----

chrome.runtime.onMessage.addListener((message, sender) => {
    if (sender.id !== chrome.runtime.id || !sender.tab || !isTabId(sender.tab.id) || !isFrameId(sender.frameId) ||
        !isText(sender.documentId, LIMITS.documentId) || !isRecord(message)) {
        return false;
    }
    const tabId = sender.tab.id;
    const frameId = sender.frameId;
    const documentId = sender.documentId;
    const known = {
        tab: tabId,
        frame: frameId,
        origin: cut(typeof sender.origin === 'string' ? sender.origin : 'null', LIMITS.origin),
        url: cut(sender.url, LIMITS.url),
    };
    switch (message.type) {
    case 'ready': {
        const wasKnown = documents.has(documentId);
        known.index = Number.isInteger(message.index) && message.index >= 0 ? message.index : -1;
        remember(documents, documentId, known, MAX_KNOWN_DOCUMENTS);
        if (frameId === 0) {
            later(() => updateTab(tabId));
            // A script injected into a page that had loaded before the extension ran, or one whose
            // greeting came after its page's load: the page's load is news to the program now, when
            // the page could be read.
            if (!wasKnown && ((message.complete === true && injecting.has(tabId)) ||
                              completedTops.get(tabId) === documentId)) {
                later(() => documentComplete(tabId, 0, known.url, false));
            }
        }
        break;
    }
    case 'frozen': {
        if (!Number.isSafeInteger(message.seq)) {
            break;
        }
        const part = cleanPart(message.part);
        const old = copies.get(documentId);
        if (!part || (old && old.seq >= message.seq)) {
            break;
        }
        if (!documents.has(documentId)) {
            remember(documents, documentId, known, MAX_KNOWN_DOCUMENTS);
        }
        remember(copies, documentId, {...known, seq: message.seq, part, time: Date.now()}, MAX_COPIES);
        pruneCopies();
        break;
    }
    case 'late':
        later(async () => {
            const frame = await chrome.webNavigation.getFrame({tabId, frameId}).catch(() => null);
            if (frame && frame.documentId === documentId) {
                await documentComplete(tabId, frameId, frame.url, true);
            }
        });
        break;
    default:
        break;
    }
    return false;
});

function pruneCopies() {
    const oldest = Date.now() - COPY_KEEP_MS;
    for (const [id, copy] of copies) {
        if (copy.time < oldest) {
            copies.delete(id);
        }
    }
}

// A document's part (title and forms) as a content script gave it, checked and cut to the wire's
// counts and sizes; null when its shape is wrong.
function cleanPart(part) {
    if (!isRecord(part) || typeof part.title !== 'string' || !Array.isArray(part.forms)) {
        return null;
    }
    const forms = [];
    let count = 0;
    for (const form of part.forms.slice(0, MAX_FORMS)) {
        if (!isRecord(form) || !Array.isArray(form.elements)) {
            return null;
        }
        const elements = [];
        for (const e of form.elements) {
            if (count >= MAX_ELEMENTS) {
                break;
            }
            if (!isRecord(e) || typeof e.type !== 'string' || typeof e.name !== 'string' ||
                typeof e.value !== 'string') {
                return null;
            }
            elements.push({
                type: cut(e.type, LIMITS.type),
                name: cut(e.name, LIMITS.name),
                value: cut(e.value, LIMITS.value),
            });
            count++;
        }
        forms.push({elements});
        if (count >= MAX_ELEMENTS) {
            break;
        }
    }
    const order = Array.isArray(part.frameOrder) ? part.frameOrder.slice(0, 10000).filter(Number.isInteger) : [];
    return {title: cut(part.title, LIMITS.title), forms, frameOrder: order};
}

// A DOC within a byte budget: its forms and elements in order, as many as fit; null when not even
// the document without forms fits.
function fitDoc(doc, budget) {
    const bare = {...doc, forms: []};
    let used = jsonBytes(bare);
    if (used > budget) {
        return null;
    }
    const forms = [];
    for (const form of doc.forms) {
        used += 16;
        if (used > budget) {
            break;
        }
        const elements = [];
        let full = false;
        for (const e of form.elements) {
            const size = jsonBytes(e.type) + jsonBytes(e.name) + jsonBytes(e.value) + 28;
            if (used + size > budget) {
                full = true;
                break;
            }
            used += size;
            elements.push(e);
        }
        forms.push({elements});
        if (full) {
            break;
        }
    }
    return {doc: {...bare, forms}, bytes: used};
}

function makeDoc(frameId, url, origin, documentId, part, frames) {
    return {
        frame: frameId,
        url: cut(url, LIMITS.url),
        origin: cut(origin, LIMITS.origin),
        document: documentId,
        title: part.title,
        forms: part.forms,
        frames,
    };
}

// Sends a message to one document's content script and waits for its answer.
function askDocument(tabId, documentId, message, timeoutMs = CONTENT_TIMEOUT_MS) {
    return withTimeout(chrome.tabs.sendMessage(tabId, message, {documentId}), timeoutMs,
                       'the page did not answer in time');
}

// The origin the browser gave for a document's content script; a script that announced itself before
// this worker started is asked to announce itself again.
async function originOf(tabId, documentId) {
    if (!documents.has(documentId)) {
        await askDocument(tabId, documentId, {type: 'announce'});
    }
    const known = documents.get(documentId);
    if (!known) {
        throw new Error('no content script in that document');
    }
    return known.origin;
}

// The child frames of a document in container order. The browser lists a frame's children but not
// their order: each child's content script tells its position in its parent's list of frames, and the
// parent's content script (order) which positions its frame containers hold, in document order.
async function childFrames(tabId, frameId, documentId, all, order) {
    const children = all.filter(f => f.parentFrameId === frameId && f.frameId !== 0 &&
                                     (f.parentDocumentId === undefined || f.parentDocumentId === documentId));
    const positions = await Promise.all(children.map(async child => {
        try {
            const r = await askDocument(tabId, child.documentId, {type: 'index'});
            if (isRecord(r) && Number.isInteger(r.index) && r.index >= 0) {
                return r.index;
            }
        } catch (e) {
            // a child without a content script (the browser's own pages) cannot be placed
        }
        const known = documents.get(child.documentId);
        return known && Number.isInteger(known.index) ? known.index : -1;
    }));
    return children.map((child, i) => ({frame: child.frameId, rank: order.indexOf(positions[i])}))
        .filter(c => c.rank >= 0)
        .sort((a, b) => a.rank - b.rank)
        .map(c => c.frame);
}

// Reads one document of a tab, as its frame shows it now (type "read": the content script keeps the
// elements for a write) or as a copy for the capture (type "peek").
async function readFrame(tabId, frame, all, type) {
    const [answer, origin] = await Promise.all([
        askDocument(tabId, frame.documentId, {type}),
        originOf(tabId, frame.documentId),
    ]);
    const part = cleanPart(answer);
    if (!part) {
        throw new Error('the page answered nothing readable');
    }
    const frames = await childFrames(tabId, frame.frameId, frame.documentId, all, part.frameOrder);
    return makeDoc(frame.frameId, frame.url, origin, frame.documentId, part, frames);
}

// ---- the program's requests ----

const requests = {
    read: {
        valid: m => isTabId(m.tab) && isFrameId(m.frame),
        async run(m) {
            const frame = await chrome.webNavigation.getFrame({tabId: m.tab, frameId: m.frame});
            if (!frame) {
                throw new Error('no such frame');
            }
            const all = (await chrome.webNavigation.getAllFrames({tabId: m.tab})) || [];
            const doc = await readFrame(m.tab, {...frame, frameId: m.frame}, all, 'read');
            const fitted = fitDoc(doc, MAX_MESSAGE_BYTES - ENVELOPE_BYTES);
            if (!fitted) {
                throw new Error('the document does not fit a message');
            }
            return {doc: fitted.doc};
        },
    },
    write: {
        valid: m => isTabId(m.tab) && isFrameId(m.frame) && isText(m.document, LIMITS.documentId) &&
                    m.document !== '' && Array.isArray(m.writes) && m.writes.length <= MAX_ELEMENTS &&
                    m.writes.every(w => isRecord(w) && Number.isInteger(w.form) && w.form >= 0 &&
                                        w.form < MAX_FORMS && Number.isInteger(w.element) && w.element >= 0 &&
                                        w.element < MAX_ELEMENTS && isText(w.value, LIMITS.value)),
        async run(m) {
            // Only to the document that was read, while its frame still shows it.
            const frame = await chrome.webNavigation.getFrame({tabId: m.tab, frameId: m.frame});
            if (!frame || frame.documentId !== m.document) {
                throw new Error('the document that was read is gone');
            }
            const origin = await originOf(m.tab, m.document);
            if (origin === 'null') {
                throw new Error('refused: the document has an opaque origin');
            }
            const writes = m.writes.map(w => ({form: w.form, element: w.element, value: w.value}));
            const answer = await askDocument(m.tab, m.document, {type: 'write', writes});
            if (!isRecord(answer) || !Number.isInteger(answer.written) || answer.written < 0) {
                throw new Error('the page answered nothing readable');
            }
            return {written: Math.min(answer.written, writes.length)};
        },
    },
    frozen: {
        valid: m => isTabId(m.tab),
        async run(m) {
            return {docs: await frozenDocs(m.tab)};
        },
    },
    open: {
        valid: m => isText(m.url, LIMITS.url),
        async run(m) {
            let url;
            try {
                url = new URL(m.url);
            } catch (e) {
                throw new Error('not an address');
            }
            if (url.protocol !== 'http:' && url.protocol !== 'https:') {
                throw new Error('refused: only http and https addresses are opened');
            }
            const win = await chrome.windows.getLastFocused({windowTypes: ['normal']}).catch(() => null);
            const tab = win ? await chrome.tabs.create({windowId: win.id, url: url.href, active: true})
                            : (await chrome.windows.create({url: url.href, focused: true})).tabs[0];
            return {tab: tab.id};
        },
    },
    simulate: {
        valid: m => isTabId(m.tab) && Array.isArray(m.typing) && m.typing.length <= 1000 &&
                    m.typing.every(t => isRecord(t) && isText(t.name, LIMITS.name) && t.name !== '' &&
                                        isText(t.value, LIMITS.value)) &&
                    (m.submit === undefined || typeof m.submit === 'boolean'),
        async run(m) {
            await simulate(m.tab, m.typing, m.submit === true);
            return {};
        },
    },
};

function handleRequest(p, message) {
    if (!isRecord(message) || !isRequestId(message.id)) {
        return;
    }
    const id = message.id;
    const reply = body => {
        const full = {type: 'reply', id, ...body};
        if (jsonBytes(full) > MAX_MESSAGE_BYTES) {
            full.ok = false;
            full.error = 'the answer does not fit a message';
            delete full.doc;
            delete full.docs;
        }
        // Nothing goes out on a connection before its hello.
        if (helloSent) {
            post(p, full);
        } else {
            later(() => post(p, full));
        }
    };
    const known = typeof message.type === 'string' && Object.prototype.hasOwnProperty.call(requests, message.type);
    const request = known ? requests[message.type] : null;
    if (!request) {
        reply({ok: false, error: 'unknown request'});
        return;
    }
    if (!request.valid(message)) {
        reply({ok: false, error: 'malformed request'});
        return;
    }
    request.run(message).then(
        result => reply({ok: true, ...result}),
        e => reply({ok: false, error: errorText(e) || 'failed'}));
}

// The tab's documents as the user left them. The frames are those the tab showed as its last
// navigation started (the documents being left; the next page may have replaced them already). A
// document still shown is asked now: its content script answers the copy it took at the user's click or
// Enter key while nothing was typed since, else its fields as they are. A document no longer shown
// (or not answering) gives its latest frozen copy. When that gives nothing (no navigation lately, or
// none of those documents left anything), the same for the frames the tab shows now. Frames that
// answer neither are left out. The answer fits one message.
async function frozenDocs(tabId) {
    const current = await tabFrames(tabId);
    const shown = new Set(current.map(f => f.documentId));
    let docs = [];
    const left = leaving.get(tabId);
    if (left && Date.now() - left.time < LEAVING_KEEP_MS) {
        const frames = await left.frames;
        docs = await Promise.all(frames.map(f => frozenDoc(tabId, f, frames, shown.has(f.documentId))));
        docs = docs.filter(Boolean);
    }
    if (docs.length === 0) {
        docs = (await Promise.all(current.map(f => frozenDoc(tabId, f, current, true)))).filter(Boolean);
    }
    let budget = MAX_MESSAGE_BYTES - ENVELOPE_BYTES;
    const fitted = [];
    for (const doc of docs) {
        const f = fitDoc(doc, budget - 1);
        if (f) {
            fitted.push(f.doc);
            budget -= f.bytes + 1;
        }
    }
    return fitted;
}

async function frozenDoc(tabId, frame, frames, shown) {
    if (shown) {
        try {
            return await readFrame(tabId, frame, frames, 'peek');
        } catch (e) {
            // not answering: its copy, if it left one
        }
    }
    const copy = copies.get(frame.documentId);
    if (!copy) {
        return null;
    }
    const children = await childFrames(tabId, frame.frameId, frame.documentId, frames, copy.part.frameOrder)
        .catch(() => []);
    return makeDoc(frame.frameId, frame.url, copy.origin, frame.documentId, copy.part, children);
}

// For diagnosis: types values into the first inputs with the names given, in the top page and its
// same-origin frames, then submits the form of the last one.
async function simulate(tabId, typing, submit) {
    const frames = await tabFrames(tabId);
    if (frames.length === 0 || frames[0].frameId !== 0) {
        throw new Error('no such tab');
    }
    const topOrigin = await originOf(tabId, frames[0].documentId);
    const candidates = [];
    for (const frame of frames) {
        const origin = await originOf(tabId, frame.documentId).catch(() => null);
        if (frame.frameId === 0 || (origin === topOrigin && origin !== 'null')) {
            candidates.push(frame);
        }
    }
    const names = typing.map(t => t.name);
    const holders = await Promise.all(candidates.map(frame =>
        askDocument(tabId, frame.documentId, {type: 'names', names}).catch(() => null)));
    const holderOf = i => {
        const at = holders.findIndex(h => isRecord(h) && Array.isArray(h.has) && h.has[i] === true);
        return at < 0 ? null : candidates[at];
    };
    for (let i = 0; i < typing.length; i++) {
        const frame = holderOf(i);
        if (!frame) {
            throw new Error('no input named ' + cut(typing[i].name, 64));
        }
        const r = await askDocument(tabId, frame.documentId, {type: 'type', name: typing[i].name,
                                                                value: typing[i].value});
        if (!isRecord(r) || r.ok !== true) {
            throw new Error('could not type into ' + cut(typing[i].name, 64));
        }
    }
    if (submit && typing.length > 0) {
        const last = typing.length - 1;
        const r = await askDocument(tabId, holderOf(last).documentId, {type: 'submit', name: typing[last].name});
        if (!isRecord(r) || r.ok !== true) {
            throw new Error('no form to submit');
        }
    }
}

// ---- start ----

// Tabs that were open before the extension ran get the content script now, so that no page needs a
// reload.
async function injectIntoOpenTabs() {
    const tabs = await chrome.tabs.query({});
    await Promise.all(tabs.map(async tab => {
        injecting.add(tab.id);
        try {
            await chrome.scripting.executeScript({target: {tabId: tab.id, allFrames: true}, files: ['content.js']});
        } catch (e) {
            // the browser's own pages take no scripts
        }
        setTimeout(() => injecting.delete(tab.id), CONTENT_TIMEOUT_MS);
    }));
}

chrome.runtime.onInstalled.addListener(() => {
    injectIntoOpenTabs();
});
chrome.runtime.onStartup.addListener(() => {
    injectIntoOpenTabs();
});

// After a restart of the worker, the content scripts already running announce themselves again, so
// that origins and "html" are known before the hello.
async function rebuild() {
    const win = await chrome.windows.getLastFocused().catch(() => null);
    if (win && win.focused) {
        focusedWindow = win.id;
    }
    const tabs = await chrome.tabs.query({});
    await Promise.all(tabs.map(async tab => {
        const frames = (await chrome.webNavigation.getAllFrames({tabId: tab.id}).catch(() => null)) || [];
        // The documents shown now, unless a commit this worker saw already told it better.
        if (!shownFrames.has(tab.id)) {
            setShownFrames(tab.id, frames);
        }
        await Promise.all(frames.map(f => askDocument(tab.id, f.documentId, {type: 'announce'}).catch(() => null)));
    }));
}

// The port is opened at once, so that the events that woke the worker go out after the hello; the hello
// waits for the rebuild.
const rebuilt = withTimeout(rebuild(), 2 * CONTENT_TIMEOUT_MS, 'rebuild').catch(() => {});
connect();
