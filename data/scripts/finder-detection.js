(function () {
  var lastSelectedName = '';

  function readableName(el) {
    var node = el && el.closest ? el.closest('button, a, [role="button"], [role="option"], [role="menuitem"], li') : null;
    if (!node) return '';
    var text = (node.getAttribute('aria-label') || node.textContent || '').replace(/\s+/g, ' ').trim();
    return text.length > 1 && text.length <= 120 ? text : '';
  }

  document.addEventListener('click', function (event) {
    try {
      var name = readableName(event.target);
      if (name) lastSelectedName = name;
    } catch (e) {}
  }, true);

  function report(value) {
    try {
      var url = new URL(String(value), document.baseURI).href;
      if (!/\.m3u8(?:$|[?#])/i.test(url)) return;
      window.webkit.messageHandlers.v3e8VadazozResource.postMessage({
        url: url,
        title: lastSelectedName || document.title || '',
        selected: lastSelectedName !== ''
      });
    } catch (e) {}
  }

  try {
    if (window.fetch) {
      var origFetch = window.fetch;
      window.fetch = function () {
        try {
          var arg0 = arguments[0];
          report(arg0 && arg0.url ? arg0.url : arg0);
        } catch (e) {}
        return origFetch.apply(this, arguments);
      };
    }
  } catch (e) {}

  try {
    var origOpen = XMLHttpRequest.prototype.open;
    XMLHttpRequest.prototype.open = function () {
      try {
        report(arguments[1]);
      } catch (e) {}
      return origOpen.apply(this, arguments);
    };
  } catch (e) {}

  try {
    new PerformanceObserver(function (list) {
      list.getEntries().forEach(function (entry) {
        report(entry.name);
      });
    }).observe({ entryTypes: ['resource'] });
  } catch (e) {}

  document.addEventListener('play', function (event) {
    try {
      var target = event.target;
      report(target.currentSrc || target.getAttribute('src'));
    } catch (e) {}
  }, true);
})();
