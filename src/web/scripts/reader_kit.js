// Reader view in the browser's world: tells whether the document reads as an article, and swaps
// the document for the article and back. Readability and its check are evaluated beside it.
(() => {
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.veskReadable;
    const hasPassword = () => !!document.querySelector('input[type=password i]');
    let kept = null;  // the page's own root, its adopted sheets and scroll while the article shows

    const readable = () => {
        if (kept) return true;
        if (hasPassword() || typeof isProbablyReaderable !== 'function') return false;
        try {
            return isProbablyReaderable(document);
        } catch (e) {
            return false;
        }
    };
    const report = () => {
        if (!handler) return;
        try {
            handler.postMessage({readable: readable(), href: location.href});
        } catch (e) {}
    };

    // The article's markup made inert: parsed in a document of its own (nothing runs or loads there),
    // without scripts, frames, forms and their fields, event handlers or script addresses.
    const kDropped = 'script, noscript, style, link, meta, base, iframe, frame, frameset, object, embed, applet, ' +
        'form, input, button, select, textarea, option, portal, template, set, animate, animatetransform, animatemotion';
    const kAddresses = ['href', 'src', 'action', 'formaction', 'xlink:href', 'data', 'poster', 'background', 'ping'];
    const scriptAddress = (value) =>
        /^(javascript:|vbscript:|data:text\/html)/.test(value.replace(/[\s\u0000-\u001f]/g, '').toLowerCase());
    const inert = (markup) => {
        const parsed = new DOMParser().parseFromString(markup, 'text/html');
        for (const element of parsed.body.querySelectorAll(kDropped)) element.remove();
        for (const element of parsed.body.querySelectorAll('*')) {
            for (const attribute of [...element.attributes]) {
                const name = attribute.name.toLowerCase();
                if (name.startsWith('on') || name === 'srcdoc' ||
                    (kAddresses.includes(name) && scriptAddress(attribute.value))) {
                    element.removeAttribute(attribute.name);
                }
            }
        }
        return [...parsed.body.childNodes].map((node) => document.importNode(node, true));
    };

    const text = (tag, className, value) => {
        const element = document.createElement(tag);
        element.className = className;
        element.textContent = value;
        return element;
    };

    const show = (Parser) => {
        if (kept) return 'shown';
        if (hasPassword()) return 'password';
        if (!readable()) return 'unreadable';
        if (typeof Parser !== 'function') return 'failed';
        let article = null;
        try {
            article = new Parser(document.cloneNode(true)).parse();
        } catch (e) {
            return 'failed';
        }
        if (!article || !article.content) return 'unreadable';
        const root = document.createElement('html');
        root.className = 'vesk-reader';
        if (article.lang) root.lang = article.lang;
        if (article.dir) root.dir = article.dir;
        const head = document.createElement('head');
        const charset = document.createElement('meta');
        charset.setAttribute('charset', 'utf-8');
        const viewport = document.createElement('meta');
        viewport.name = 'viewport';
        viewport.content = 'width=device-width';
        // The title comes once the root is in: a root that arrives holding a <title> is never drawn
        // when the page had no style sheet of its own.
        head.append(charset, viewport);
        const title = article.title || document.title;
        const body = document.createElement('body');
        const main = document.createElement('main');
        if (article.siteName) main.append(text('p', 'vesk-reader-site', article.siteName));
        main.append(text('h1', 'vesk-reader-title', article.title || document.title));
        if (article.byline) main.append(text('p', 'vesk-reader-byline', article.byline));
        const content = document.createElement('article');
        content.append(...inert(article.content));
        main.append(content);
        body.append(main);
        root.append(head, body);
        kept = {root: document.documentElement, sheets: document.adoptedStyleSheets, x: scrollX, y: scrollY};
        document.adoptedStyleSheets = [];
        document.replaceChild(root, document.documentElement);
        document.title = title;
        scrollTo(0, 0);
        return 'shown';
    };

    const hide = () => {
        if (!kept) return 'hidden';
        const {root, sheets, x, y} = kept;
        kept = null;
        document.replaceChild(root, document.documentElement);
        document.adoptedStyleSheets = sheets;
        scrollTo(x, y);
        return 'hidden';
    };

    Object.defineProperty(window, '__veskReader', {value: Object.freeze({show, hide, report}), configurable: false});
    // A page kept for Back comes back as the page.
    addEventListener('pageshow', (event) => {
        if (!event.persisted) return;
        hide();
        report();
    });
    report();
    if (document.readyState !== 'complete') addEventListener('load', report, {once: true});
})();
