#pragma once

// What the main window's state needs of the real window that shows it.
// Main thread only.
class WindowPort {
public:
  virtual ~WindowPort() = default;

  // Activates the application and brings the main window to the front.
  virtual void presentMainWindow() = 0;
};
