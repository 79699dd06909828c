// Reader view in the browser's world: tells whether the document reads as an article, and writes
// the article as a document of its own, which the browser loads in place of the page: nothing of
// the page's scripts runs there. Readability and its check are evaluated beside it.
(() => {
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.veskReadable;
    const hasPassword = () => !!document.querySelector('input[type=password i]');

    const readable = () => {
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

    // No script of any kind runs in the reader's document, nor does it load frames or plug-ins or send forms.
    const kPolicy =
        'script-src \'none\'; object-src \'none\'; frame-src \'none\'; form-action \'none\'; base-uri \'none\'';

    const show = (Parser) => {
        if (hasPassword()) return {outcome: 'password'};
        if (!readable()) return {outcome: 'unreadable'};
        if (typeof Parser !== 'function') return {outcome: 'failed'};
        let article = null;
        try {
            article = new Parser(document.cloneNode(true)).parse();
        } catch (e) {
            return {outcome: 'failed'};
        }
        if (!article || !article.content) return {outcome: 'unreadable'};
        const root = document.createElement('html');
        root.className = 'vesk-reader';
        if (article.lang) root.lang = article.lang;
        if (article.dir) root.dir = article.dir;
        const head = document.createElement('head');
        const charset = document.createElement('meta');
        charset.setAttribute('charset', 'utf-8');
        const policy = document.createElement('meta');
        policy.httpEquiv = 'Content-Security-Policy';
        policy.content = kPolicy;
        const viewport = document.createElement('meta');
        viewport.name = 'viewport';
        viewport.content = 'width=device-width';
        head.append(charset, policy, viewport, text('title', '', article.title || document.title));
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
        return {outcome: 'shown', html: '<!DOCTYPE html>' + root.outerHTML};
    };

    Object.defineProperty(window, '__veskReader', {value: Object.freeze({show, report}), configurable: false});
    // A page kept for Back tells again; the reader's document comes back as the page it was made from.
    addEventListener('pageshow', (event) => {
        if (!event.persisted) return;
        if (document.documentElement.classList.contains('vesk-reader')) return location.reload();
        report();
    });
    report();
    if (document.readyState !== 'complete') addEventListener('load', report, {once: true});
})();
