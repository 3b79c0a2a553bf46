(function () {
  // The finder pauses a page by pausing its media and posting these two
  // messages into its frames; a frame of another site is out of the page's
  // reach, so each frame pauses its own media and passes the message on.
  var pauseMessages = ['{"event":"command","func":"pauseVideo","args":""}', '{"method":"pause"}'];

  window.addEventListener('message', function (event) {
    if (pauseMessages.indexOf(event.data) < 0) return;
    try {
      document.querySelectorAll('video, audio').forEach(function (media) {
        try {
          media.pause();
        } catch (e) {}
      });
      document.querySelectorAll('iframe').forEach(function (frame) {
        try {
          frame.contentWindow.postMessage(event.data, '*');
        } catch (e) {}
      });
    } catch (e) {}
  });
})();
