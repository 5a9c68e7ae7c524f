// The extension's worker (browser/extension/background.js) run in Node against a fake browser: the
// order in which the browser hands it a page's load and the page's content-script greeting, and what
// the worker then tells the program.
//
//     node tests/extension/worker_test.js
//
// Exits with 1 when a case fails. Plain Node, no third-party module.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const WORKER = path.join(__dirname, '..', '..', 'browser', 'extension', 'background.js');
const TAB = 7;
const URL = 'https://www.site.test/login';

function event() {
    const listeners = [];
    return {
        addListener: fn => listeners.push(fn),
        fire: (...args) => listeners.map(fn => fn(...args)),
    };
}

// A browser with one window and one tab, whose top frame shows the document `top.documentId`. The
// messages the worker posts to the program are collected in `posted`.
function fakeBrowser() {
    const posted = [];
    const top = {documentId: 'D1'};
    const tab = () => ({id: TAB, windowId: 1, url: URL, title: 'Login', active: true});
    const chrome = {
        runtime: {
            id: 'vorkey-test',
            lastError: undefined,
            onMessage: event(),
            onInstalled: event(),
            onStartup: event(),
            connectNative: () => ({
                onMessage: event(),
                onDisconnect: event(),
                postMessage: message => posted.push(JSON.parse(JSON.stringify(message))),
                disconnect: () => {},
            }),
        },
        tabs: {
            query: async () => [tab()],
            get: async id => {
                if (id !== TAB) {
                    throw new Error('no tab');
                }
                return tab();
            },
            sendMessage: async () => null,
            create: async () => tab(),
            onCreated: event(), onUpdated: event(), onRemoved: event(), onReplaced: event(),
            onActivated: event(), onAttached: event(),
        },
        windows: {
            WINDOW_ID_NONE: -1,
            getLastFocused: async () => ({id: 1, focused: true}),
            get: async () => ({id: 1, focused: true}),
            create: async () => ({id: 1}),
            onFocusChanged: event(), onRemoved: event(),
        },
        webNavigation: {
            getFrame: async ({tabId, frameId}) =>
                tabId === TAB && frameId === 0 ? {frameId: 0, parentFrameId: -1, documentId: top.documentId, url: URL}
                                               : null,
            getAllFrames: async ({tabId}) =>
                tabId === TAB ? [{frameId: 0, parentFrameId: -1, documentId: top.documentId, url: URL}] : [],
            onBeforeNavigate: event(), onCommitted: event(), onCompleted: event(),
            onHistoryStateUpdated: event(), onReferenceFragmentUpdated: event(),
        },
        scripting: {executeScript: async () => []},
    };
    const context = vm.createContext({
        chrome, console: {warn: () => {}, log: () => {}}, navigator: {userAgent: 'test'},
        setTimeout, clearTimeout, TextEncoder, Date, JSON, Promise, Map, Set, Number, String, Boolean, Object,
        Array, Math, Error,
    });
    vm.runInContext(fs.readFileSync(WORKER, 'utf8'), context, {filename: WORKER});

    const settle = async () => {
        for (let i = 0; i < 20; i++) {
            await new Promise(resolve => setImmediate(resolve));
        }
    };
    const navigation = {tabId: TAB, frameId: 0, parentFrameId: -1, url: URL, frameType: 'outermost_frame'};
    return {
        posted,
        top,
        settle,
        commit: documentId => {
            top.documentId = documentId;
            chrome.webNavigation.onCommitted.fire({...navigation, documentId});
        },
        complete: documentId => chrome.webNavigation.onCompleted.fire({...navigation, documentId}),
        greet: documentId => chrome.runtime.onMessage.fire({type: 'ready', index: -1, complete: false}, {
            id: chrome.runtime.id, tab: tab(), frameId: 0, documentId, origin: 'https://www.site.test', url: URL,
        }),
        loads: () => posted.filter(m => m.type === 'documentComplete' && m.tab.tab === TAB && m.frame === 0),
    };
}

const cases = {
    async 'a greeting after the page\'s load raises the load again, now with the page readable'() {
        const b = fakeBrowser();
        await b.settle();
        assert.equal(b.posted[0].type, 'hello');
        b.commit('D1');
        b.complete('D1');
        await b.settle();
        assert.deepEqual(b.loads().map(m => m.tab.html), [false]);
        b.greet('D1');
        await b.settle();
        assert.deepEqual(b.loads().map(m => m.tab.html), [false, true]);
        assert.equal(b.loads()[1].url, URL);
    },

    async 'a greeting before the load leaves one load, readable'() {
        const b = fakeBrowser();
        await b.settle();
        b.commit('D1');
        b.greet('D1');
        await b.settle();
        b.complete('D1');
        await b.settle();
        assert.deepEqual(b.loads().map(m => m.tab.html), [true]);
    },

    async 'a late greeting of a document the tab no longer shows raises nothing'() {
        const b = fakeBrowser();
        await b.settle();
        b.commit('D1');
        b.complete('D1');
        b.commit('D2');
        await b.settle();
        b.greet('D1');
        await b.settle();
        assert.equal(b.loads().length, 1);
    },
};

(async () => {
    let failed = 0;
    for (const [name, run] of Object.entries(cases)) {
        try {
            await run();
            console.log(`ok   ${name}`);
        } catch (e) {
            failed++;
            console.log(`FAIL ${name}\n${e.stack}`);
        }
    }
    process.exit(failed ? 1 : 0);
})();
