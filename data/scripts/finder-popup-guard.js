(function () {
  try {
    var origOpen = window.open;
    window.open = function () {
      if (window.__nuvAdBlockerEnabled) return null;
      return origOpen.apply(this, arguments);
    };
  } catch (e) {}

  function isOverlayLink(link) {
    var style = window.getComputedStyle(link);
    if (style.position !== 'fixed' && style.position !== 'absolute') return false;
    var zIndex = style.zIndex === '' ? '0' : style.zIndex;
    if (!/^-?\d+$/.test(zIndex) || parseInt(zIndex, 10) < 100) return false;
    var box = link.getBoundingClientRect();
    if (!(box.width > 250 && box.height > 250)) return false;
    var href = link.getAttribute('href') || '';
    return href.indexOf('#') !== 0 && href.indexOf('javascript:') !== 0;
  }

  document.addEventListener('click', function (event) {
    if (!window.__nuvAdBlockerEnabled) return;
    for (var node = event.target; node && node !== document.body && node !== document.documentElement;
         node = node.parentNode) {
      if (node.tagName !== 'A' || !isOverlayLink(node)) continue;
      event.preventDefault();
      event.stopPropagation();
      try {
        node.remove();
      } catch (e) {}
      return;
    }
  }, true);
})();
