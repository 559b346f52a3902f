// The desktop's own save and open dialogs for the progress file
// (yazvil/progress_file.h), through GtkFileChooserNative: a portal's dialog
// where the desktop offers one, GTK's file chooser otherwise.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "yazvil/progress_file.h"

namespace yazvil::gtk {

class NativeFileDialogs final : public FileDialogs {
 public:
  // `parent()` is the window the dialogs belong to (null before it exists).
  explicit NativeFileDialogs(std::function<GtkWindow*()> parent);
  ~NativeFileDialogs() override;
  NativeFileDialogs(const NativeFileDialogs&) = delete;
  NativeFileDialogs& operator=(const NativeFileDialogs&) = delete;

  void chooseSave(const Texts& texts, const std::string& suggestedName, Chosen done) override;
  void chooseOpen(const Texts& texts, Chosen done) override;
  // Takes down the dialog showing now, with any message GTK shows over it
  // (a nested loop of its own that would outlive the program's), unanswered:
  // the program is ending.
  void close();

 private:
  struct Open;
  void show(GtkFileChooserAction action, const Texts& texts, const std::string* name, Chosen done);
  static void onResponse(GtkNativeDialog* dialog, gint response, gpointer self);

  std::function<GtkWindow*()> parent_;
  // The dialog showing now, if any (the service allows one at a time).
  std::unique_ptr<Open> open_;
};

}  // namespace yazvil::gtk
