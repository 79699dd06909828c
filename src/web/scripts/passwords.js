// Reports sign-in and address forms to the browser (submissions, loaded forms, focused login and
// address fields) and fills a form when the browser answers a focus report. Runs in the browser's own world, out of the
// page's reach.
(() => {
  if (window.__veskPasswords) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.veskPasswords;
  if (!handler) return;
  const doc = Math.random().toString(36).slice(2) + Date.now().toString(36);
  const top = window.top === window;
  const origin = self.origin;
  const post = (message) => {
    message.doc = doc;
    message.origin = origin;
    message.top = top;
    try {
      return handler.postMessage(message);
    } catch (e) {
      return undefined;
    }
  };

  const ACCOUNT = /user|login|e-?mail|account|identifier|ident|signin|sign-in|phone|handle|member/i;
  const isInput = (element) => !!element && element.nodeType === 1 && element.localName === "input";
  const typeOf = (input) => (input.getAttribute("type") || "text").toLowerCase() || "text";
  const words = (input) => (input.getAttribute("autocomplete") || "").toLowerCase().split(/\s+/).filter(Boolean);
  const isPassword = (element) => isInput(element) && typeOf(element) === "password";
  const isTextLike = (element) => isInput(element) && ["text", "email", "tel"].includes(typeOf(element));
  const isNewPassword = (input) => words(input).includes("new-password");
  const visible = (element) => {
    if (!element.isConnected || element.disabled) return false;
    const box = element.getBoundingClientRect();
    if (box.width < 2 || box.height < 2) return false;
    const style = getComputedStyle(element);
    if (style.visibility === "hidden" || style.display === "none") return false;
    const opacity = style.opacity === "" ? 1 : parseFloat(style.opacity);
    return opacity > 0.05;
  };

  // An address field: by its autocomplete token, else by a guess from its type, name and id.
  const ADDRESS_TOKENS = {
      'name': 'name',
      'given-name': 'givenName',
      'family-name': 'familyName',
      'organization': 'organisation',
      'street-address': 'street',
      'address-line1': 'street',
      'address-level2': 'city',
      'postal-code': 'postcode',
      'country': 'country',
      'country-name': 'country',
      'email': 'email',
      'tel': 'phone',
      'tel-national': 'phone',
  };
  const ADDRESS_GUESSES = [
      [/e-?mail/i, 'email'],
      [/phone|^tel$|^tel[-_]|mobile/i, 'phone'],
      [/^(full[-_ ]?name|your[-_ ]?name|name|contact[-_ ]?name)$/i, 'name'],
      [/first[-_ ]?name|given[-_ ]?name|fore[-_ ]?name/i, 'givenName'],
      [/last[-_ ]?name|family[-_ ]?name|sur[-_ ]?name/i, 'familyName'],
      [/organi[sz]ation|company|business/i, 'organisation'],
      [/street|address[-_ ]?(line)?[-_ ]?1|^addr(ess)?$/i, 'street'],
      [/city|town|locality/i, 'city'],
      [/zip|post[-_ ]?code|postal/i, 'postcode'],
      [/country/i, 'country'],
  ];
  const addressKind = (element) => {
      if (!element || element.nodeType !== 1) return null;
      const name = element.localName;
      if (name === 'input' && !['text', 'email', 'tel', 'search'].includes(typeOf(element))) return null;
      if (name !== 'input' && name !== 'select' && name !== 'textarea') return null;
      const marked = words(element).map((word) => ADDRESS_TOKENS[word]).filter(Boolean);
      if (marked.length) return marked[marked.length - 1];
      if (name === 'input' && typeOf(element) === 'email') return 'email';
      if (name === 'input' && typeOf(element) === 'tel') return 'phone';
      const said = `${element.name || ''} ${element.id || ''}`.trim();
      if (!said) return null;
      for (const [pattern, kind] of ADDRESS_GUESSES)
          if (said.split(/\s+/).some((word) => pattern.test(word))) return kind;
      return null;
  };
  // A form's address fields with their kinds; an address form asks for three kinds or more and no password.
  const addressFieldsOf = (scope, focused) => {
      const fields = [];
      for (const element of scope.querySelectorAll('input, select, textarea')) {
          if (isPassword(element) && (element === focused || visible(element))) return [];
          const kind = addressKind(element);
          if (kind && (element === focused || visible(element))) fields.push([element, kind]);
      }
      return new Set(fields.map(([, kind]) => kind)).size >= 3 ? fields : [];
  };
  const isAddressField = (element) =>
      !!addressKind(element) && addressFieldsOf(scopeOf(element), element).some(([field]) => field === element);

  const tokens = new WeakMap();
  const elements = new Map();
  const tokenOf = (element) => {
    let token = tokens.get(element);
    if (!token) {
      token = self.crypto && crypto.randomUUID ? crypto.randomUUID() : Math.random().toString(36).slice(2) + Date.now().toString(36);
      tokens.set(element, token);
      elements.set(token, new WeakRef(element));
    }
    return token;
  };

  const scopeOf = (field) => {
    if (field.form) return field.form;
    let node = field.parentElement;
    for (let level = 0; node && level < 8; level++, node = node.parentElement) {
      for (const input of node.querySelectorAll("input")) if (typeOf(input) === "password") return node;
    }
    return field.getRootNode();
  };

  const describe = (scope, focused) => {
    const inputs = Array.from(scope.querySelectorAll("input"));
    const shown = (input) => input === focused || visible(input);
    const passwords = inputs.filter((input) => isPassword(input) && shown(input));
    // Unmarked, a form's two password fields are a new password and its repeat; with a third, the
    // first is the current one.
    const marked = passwords.some((input) => isNewPassword(input) || words(input).includes('current-password'));
    const signUp =
        !marked && (passwords.length === 2 || passwords.length === 3) ? passwords.slice(passwords.length - 2) : [];
    const isFresh = (input) => isNewPassword(input) || signUp.includes(input);
    const current = passwords.filter((input) => !isFresh(input));
    const fresh = passwords.filter(isFresh);
    const texts = inputs.filter((input) => isTextLike(input) && shown(input));
    let user = texts.find((input) => words(input).includes("username")) || texts.find((input) => words(input).includes("email"));
    if (!user && passwords.length) {
      const first = passwords[0];
      const before = texts.filter((input) => input.compareDocumentPosition(first) & Node.DOCUMENT_POSITION_FOLLOWING);
      user = before[before.length - 1];
    }
    if (!user && !passwords.length && texts.length <= 2) {
      user = texts.find((input) => typeOf(input) === "email" || ACCOUNT.test(`${input.name} ${input.id} ${input.getAttribute("autocomplete") || ""}`));
    }
    const hiddenUser = inputs.find((input) => !texts.includes(input) && words(input).includes("username") && input.value);
    return { passwords, current, fresh, texts, user, hiddenUser };
  };

  let lastKey = null;
  let typedPassword = false;
  let focusStands = false;
  let lastMoved = 0;
  let filling = false;
  let watch = null;

  const watchField = (field) => {
    if (watch) clearInterval(watch);
    let checks = 0;
    watch = setInterval(() => {
      if (!visible(field)) {
        clearInterval(watch);
        watch = null;
        post({ type: "formGone" });
      } else if (++checks >= 31) {
        clearInterval(watch);
        watch = null;
      }
    }, 400);
  };

  // The address a sent form holds: two fields or more filled.
  const addressOf = (scope) => {
      const address = {};
      for (const [element, kind] of addressFieldsOf(scope, null)) {
          let value = element.localName === 'select' ? (element.selectedOptions[0] || {}).text || '' : element.value;
          value = (value || '').trim();
          if (value && !address[kind]) address[kind] = value;
      }
      const name = [address.givenName, address.familyName].filter(Boolean).join(' ');
      if (!address.name && name) address.name = name;
      delete address.givenName;
      delete address.familyName;
      return Object.keys(address).length >= 2 ? address : null;
  };

  const capture = (scope, how) => {
    if (!scope) return;
    const address = addressOf(scope);
    if (address) {
        const key = 'addr:' + JSON.stringify(address);
        if (key === lastKey) return;
        lastKey = key;
        post({type: 'addressSubmitted', address, how});
        return;
    }
    const form = describe(scope, null);
    const withValue = (list) => list.filter((input) => input.value);
    const freshFilled = withValue(form.fresh);
    const field = freshFilled.length ? freshFilled[freshFilled.length - 1] : withValue(form.current)[0];
    const username = ((form.user && form.user.value) || (form.hiddenUser && form.hiddenUser.value) || "").trim();
    if (!field) {
      if (!form.passwords.length && form.user && username) {
        const key = "id:" + username;
        if (key === lastKey) return;
        lastKey = key;
        post({ type: "identifier", username, how });
      }
      return;
    }
    const key = "pw:" + username + ":" + field.value;
    if (key === lastKey) return;
    lastKey = key;
    post({ type: "submitted", username, password: field.value, how });
    watchField(field);
  };

  const innermost = (event) => (event.composedPath && event.composedPath()[0]) || event.target;

  document.addEventListener("submit", (event) => capture(event.target, "submit"), true);
  document.addEventListener("click", (event) => {
    const target = innermost(event);
    if (!target || !target.closest) return;
    const button = target.closest('button, input[type="submit" i], input[type="button" i], input[type="image" i], [role="button"], a');
    if (button) capture(button.form || scopeOf(button), "click");
  }, true);
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || event.isComposing) return;
    const target = innermost(event);
    if (isPassword(target) || isTextLike(target) || isAddressField(target)) capture(scopeOf(target), 'enter');
  }, true);
  window.addEventListener("pagehide", () => {
    if (!typedPassword) return;
    const field = Array.from(document.querySelectorAll("input")).find((input) => isPassword(input) && input.value);
    if (field) capture(scopeOf(field), "pagehide");
  }, true);

  const ready = () => setTimeout(() => {
    const hasPassword = Array.from(document.querySelectorAll("input")).some((input) => isPassword(input) && !isNewPassword(input) && visible(input));
    post({ type: "ready", hasPassword });
  }, 400);
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", ready, { once: true });
  else ready();

  const roleOf = (element) => {
      if (isAddressField(element)) return 'address';
      if (!isInput(element)) return null;
      if (isPassword(element))
          return describe(scopeOf(element), element).fresh.includes(element) ? 'newPassword' : 'password';
      if (!isTextLike(element)) return null;
      const form = describe(scopeOf(element), element);
      return form.user === element && (form.current.length || !form.passwords.length) ? 'username' : null;
  };
  const box = (element) => {
    const rect = element.getBoundingClientRect();
    return [rect.left, rect.top, rect.width, rect.height];
  };

  // The browser answers a focus report when the user picks an account: with the fill, or null.
  const answered = (reply) => {
    if (!reply || typeof reply.then !== "function") return;
    reply.then((fill) => {
      if (!fill || typeof fill !== "object") return;
      const filled = fill.address ? kit.fillAddress(fill.token, fill.scheme, fill.host, fill.port, fill.address) :
          fill.newPassword        ? kit.fillNew(fill.token, fill.scheme, fill.host, fill.port, fill.password) :
                                    kit.fill(
                                        fill.token, fill.scheme, fill.host, fill.port, fill.username, fill.password,
                                        fill.fillUsername, fill.fillPassword);
      post({type: 'filled', filled});
    }, () => {});
  };

  const focused = (target) => {
    if (filling || !target) return;
    if (top && target.nodeType === 1 && (target.localName === "iframe" || target.localName === "frame")) {
      post({ type: "frameFocus", rect: box(target) });
      return;
    }
    const role = roleOf(target);
    if (role) {
      const hasPassword = describe(scopeOf(target), target).current.length > 0;
      focusStands = true;
      const message = {type: 'focus', token: tokenOf(target), role, rect: box(target), hasPassword};
      if (role === 'newPassword') {
          message.minLength = target.minLength;
          message.maxLength = target.maxLength;
          message.pattern = target.getAttribute('pattern') || '';
      }
      answered(post(message));
    } else if (focusStands) {
      focusStands = false;
      post({ type: "blur" });
    }
  };
  document.addEventListener("focusin", (event) => focused(innermost(event)), true);
  // The engine gives the top document no focusin when the focus moves into a frame: the window's
  // blur tells, with the frame element left active.
  if (top) {
    window.addEventListener("blur", (event) => {
      if (event.target !== window || filling) return;
      const active = document.activeElement;
      if (active && (active.localName === "iframe" || active.localName === "frame")) post({ type: "frameFocus", rect: box(active) });
    });
  }
  document.addEventListener("mousedown", (event) => {
    let active = document.activeElement;
    while (active && active.shadowRoot && active.shadowRoot.activeElement) active = active.shadowRoot.activeElement;
    if (innermost(event) === active) focused(active);
  }, true);
  document.addEventListener("input", (event) => {
    if (!event.isTrusted) return;
    if (isPassword(innermost(event))) typedPassword = true;
    if (focusStands) {
      focusStands = false;
      post({ type: "blur" });
    }
  }, true);
  window.addEventListener("scroll", () => {
    if (!focusStands || Date.now() - lastMoved < 250) return;
    lastMoved = Date.now();
    post({ type: "moved" });
  }, { capture: true, passive: true });

  const valueSetter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const setField = (input, value) => {
    input.focus();
    valueSetter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true, composed: true }));
    input.dispatchEvent(new Event("change", { bubbles: true }));
  };

  const textAreaSetter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
  const selectSetter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;
  // Writes an address part into an input, a text area or a list (the option named or valued so).
  const setAddressPart = (element, value) => {
      if (element.localName === 'input') {
          setField(element, value.split(/\s*\n\s*/).join(', '));
          return true;
      }
      element.focus();
      if (element.localName === 'textarea') {
          textAreaSetter.call(element, value);
      } else {
          const wanted = value.toLowerCase();
          const option =
              Array.from(element.options)
                  .find(
                      (option) => option.value.toLowerCase() === wanted || option.text.trim().toLowerCase() === wanted);
          if (!option) return false;
          selectSetter.call(element, option.value);
      }
      element.dispatchEvent(new Event('input', {bubbles: true, composed: true}));
      element.dispatchEvent(new Event('change', {bubbles: true}));
      return true;
  };

  // The field the browser's answer is for, while this document still shows it at that origin.
  const answeredField = (token, scheme, host, port) => {
      // A document the frame has left keeps its elements: nothing shown would change.
      if (!document.defaultView) return null;
      const hostname = location.hostname.toLowerCase().replace(/^\[|\]$/g, '');
      if (location.protocol !== scheme + ':' || hostname !== host || location.port !== (port ? String(port) : ''))
          return null;
      const reference = elements.get(token);
      const element = reference && reference.deref();
      return element && element.isConnected ? element : null;
  };

  const kit = Object.freeze({
      // An address goes into each address field of the form, by its kind.
      fillAddress(token, scheme, host, port, address) {
          const element = answeredField(token, scheme, host, port);
          if (!element || !address || typeof address !== 'object') return false;
          filling = true;
          try {
              const parts = String(address.name || '').trim().split(/\s+/).filter(Boolean);
              const values = Object.assign({}, address, {
                  givenName: parts.length > 1 ? parts.slice(0, -1).join(' ') : parts.join(''),
                  familyName: parts.length > 1 ? parts[parts.length - 1] : '',
              });
              let filled = false;
              for (const [field, kind] of addressFieldsOf(scopeOf(element), element)) {
                  const value = values[kind];
                  if (typeof value === 'string' && value && setAddressPart(field, value)) filled = true;
              }
              element.focus();
              return filled;
          } finally {
              filling = false;
          }
      },
      // A new password goes into the field and the form's other new password fields, its repeat.
      fillNew(token, scheme, host, port, password) {
          const element = answeredField(token, scheme, host, port);
          if (!element || !password) return false;
          filling = true;
          try {
              const form = describe(scopeOf(element), element);
              if (!form.fresh.includes(element)) return false;
              for (const field of form.fresh) setField(field, password);
              element.focus();
              return true;
          } finally {
              filling = false;
          }
      },
      fill(token, scheme, host, port, username, password, fillUsername, fillPassword) {
          const element = answeredField(token, scheme, host, port);
          if (!element) return false;
          filling = true;
          try {
              const form = describe(scopeOf(element), element);
              let filled = false;
              if (fillUsername && form.user) {
                  setField(form.user, username);
                  filled = true;
              }
              if (fillPassword) {
                  const target = isPassword(element) && !form.fresh.includes(element) ? element : form.current[0];
                  if (target) {
                      setField(target, password);
                      filled = true;
                  }
              }
              return filled;
          } finally {
              filling = false;
          }
      },
  });
  Object.defineProperty(window, "__veskPasswords", { value: kit });
})();
