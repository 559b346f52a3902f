/*
 * Shows one native file chooser at a time and hands the chosen path, or nothing, to the caller's
 * callback. Both public choosers go through show(), which keeps the dialog, its callback and its
 * signal handler together in open_ until an answer or close() takes them out. A response empties
 * open_ before the callback runs, so the callback may ask for another dialog. close() drops the
 * callback without calling it.
 */
#include "file_dialogs.h"

#include <utility>

#include "gobject_ptr.h"

namespace yazvil::gtk {

// Lives from show() until the response or close(); whoever moves it out of open_ is the one to end
// the dialog.
struct NativeFileDialogs::Open {
  GObjectPtr<GtkFileChooserNative> dialog;
  Chosen done;
  gulong handler = 0;
};

NativeFileDialogs::NativeFileDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

NativeFileDialogs::~NativeFileDialogs() { close(); }

void NativeFileDialogs::close() {
  std::unique_ptr<Open> open = std::move(open_);
  if (!open) return;
  // Disconnected first, so taking the dialog down cannot reach onResponse.
  g_signal_handler_disconnect(open->dialog.get(), open->handler);
  // Dropping the reference alone would not take the dialog down; destroy hides it, and the pointer
  // then releases it.
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(open->dialog.get()));
}

void NativeFileDialogs::chooseSave(const Texts& texts, const std::string& suggestedName, Chosen done) {
  show(GTK_FILE_CHOOSER_ACTION_SAVE, texts, &suggestedName, std::move(done));
}

void NativeFileDialogs::chooseOpen(const Texts& texts, Chosen done) {
  show(GTK_FILE_CHOOSER_ACTION_OPEN, texts, nullptr, std::move(done));
}

void NativeFileDialogs::show(GtkFileChooserAction action, const Texts& texts, const std::string* name, Chosen done) {
  if (open_) {
    // The service never asks twice; a second caller hears a cancel.
    done(std::nullopt);
    return;
  }
  auto open = std::make_unique<Open>();
  open->dialog.reset(gtk_file_chooser_native_new(texts.title.c_str(), parent_(), action, texts.accept.c_str(), nullptr));
  open->done = std::move(done);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(open->dialog.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(open->dialog.get()), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  GtkFileFilter* json = gtk_file_filter_new();  // floating: the chooser takes it
  gtk_file_filter_set_name(json, texts.filter.c_str());
  gtk_file_filter_add_pattern(json, "*.json");
  gtk_file_filter_add_mime_type(json, "application/json");
  gtk_file_chooser_add_filter(chooser, json);
  // Only saving passes a name, so this also tells the two kinds apart.
  if (name != nullptr) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, name->c_str());
  }
  open->handler = g_signal_connect(open->dialog.get(), "response", G_CALLBACK(&NativeFileDialogs::onResponse), this);
  // Stored before showing, so that a response finds it.
  open_ = std::move(open);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(open_->dialog.get()));
}

void NativeFileDialogs::onResponse(GtkNativeDialog* dialog, gint response, gpointer self) {
  auto* dialogs = static_cast<NativeFileDialogs*>(self);
  std::unique_ptr<Open> open = std::move(dialogs->open_);
  if (!open || GTK_NATIVE_DIALOG(open->dialog.get()) != dialog) return;
  std::optional<std::filesystem::path> chosen;
  // Any other response, such as cancel or closing the dialog, leaves the path empty.
  if (response == GTK_RESPONSE_ACCEPT) {
    g_autofree char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (file != nullptr) chosen = std::filesystem::path(file);
  }
  g_signal_handler_disconnect(dialog, open->handler);
  // The dialog is let go once this signal has returned, never inside it.
  g_idle_add(
      [](gpointer object) {
        g_object_unref(object);
        return G_SOURCE_REMOVE;
      },
      open->dialog.release());
  // Comes last, when nothing here touches the object any more.
  open->done(std::move(chosen));
}

}  // namespace yazvil::gtk
