function pauseInNode(node) {
  if (!node || !node.querySelectorAll) return;
  node.querySelectorAll('video, audio').forEach(function(media) {
    try { media.pause(); } catch (e) {}
  });
  node.querySelectorAll('iframe').forEach(function(frame) {
    try { frame.contentWindow.postMessage('{"event":"command","func":"pauseVideo","args":""}', '*'); } catch (e) {}
    try { frame.contentWindow.postMessage('{"method":"pause"}', '*'); } catch (e) {}
  });
  node.querySelectorAll('*').forEach(function(element) {
    if (element.shadowRoot) pauseInNode(element.shadowRoot);
  });
}
try { pauseInNode(document) } catch(e) {}
