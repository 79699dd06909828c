// Tells the browser of each window.open the engine refused (a script's pop-up without a user action).
(() => {
    let handler;
    try {
        handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.veskPopup;
    } catch (e) {
        return;
    }
    const open = window.open;
    if (!handler || typeof open !== 'function') return;
    try {
        Object.defineProperty(window, 'open', {
            configurable: true,
            writable: true,
            enumerable: true,
            value: function(...args) {
                const opened = open.apply(this, args);
                if (opened === null) {
                    try {
                        const asked = args[0] === undefined ? '' : String(args[0]);
                        let url = '';
                        try {
                            url = asked === '' ? '' : new URL(asked, document.baseURI).href;
                        } catch (e) {}
                        handler.postMessage(url.slice(0, 2048));
                    } catch (e) {}
                }
                return opened;
            },
        });
    } catch (e) {}
})();
