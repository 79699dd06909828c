// Where web notifications are never shown: the permission reads as denied in every frame.
(() => {
  if (typeof Notification !== "function") return;
  const define = (target, name, descriptor) => {
    try {
      Object.defineProperty(target, name, descriptor);
    } catch (e) {}
  };
  define(Notification, "permission", { configurable: true, get: () => "denied" });
  define(Notification, "requestPermission", {
    configurable: true,
    writable: true,
    value(callback) {
      if (typeof callback === "function") {
        setTimeout(() => {
          try {
            callback("denied");
          } catch (e) {}
        }, 0);
      }
      return Promise.resolve("denied");
    },
  });
  const permissions = navigator.permissions;
  if (!permissions || typeof permissions.query !== "function") return;
  const query = permissions.query;
  define(permissions, "query", {
    configurable: true,
    writable: true,
    value(descriptor) {
      const asked = query.apply(this, arguments);
      if (!descriptor || descriptor.name !== "notifications") return asked;
      return asked.then((status) => {
        define(status, "state", { configurable: true, get: () => "denied" });
        return status;
      });
    },
  });
})();
