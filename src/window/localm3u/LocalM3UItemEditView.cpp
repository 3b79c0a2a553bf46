/*
 * Shows a modal sheet for adding or editing a saved link and reports back through a save and a
 * close callback. The logo address field drives the logo tile and the "Remove Logo" button:
 * typing, clearing and choosing a file all change its text, and its change handler updates the
 * other two. Saving hands over an item only when the fields validate. Save, Cancel, Escape and the
 * window's close request all end in `finish()`, which acts once and posts the close callback to
 * the scheduler.
 */
#include "window/localm3u/LocalM3UItemEditView.h"

#include <variant>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/shortcut.h>
#include <gtkmm/shortcutaction.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/shortcuttrigger.h>
#include <pangomm/attrlist.h>

#include "toolkit/AccessibleName.h"
#include "toolkit/NativeFileChooser.h"

namespace {

constexpr int margin = 20;
constexpr int sectionSpacing = 14;
constexpr int rowSpacing = 12;
constexpr int fieldSpacing = 8;

Gtk::Entry* makeField(const char* placeholder, const std::string& text) {
  auto* field = Gtk::make_managed<Gtk::Entry>();
  setPlaceholderAndName(*field, placeholder);
  // Outside text, shown and kept as it is.
  field->set_text(text);
  field->set_hexpand(true);
  // A field's width follows the sheet, never its placeholder's length.
  field->set_width_chars(1);
  return field;
}

// Labels without mnemonics: an underscore is a character like any other.
Gtk::Button* makeButton(const char* label) { return Gtk::make_managed<Gtk::Button>(label); }

// Attributes rather than markup, so the label's text is never parsed.
void setTextStyle(Gtk::Label& label, Pango::Weight weight, double scale) {
  // Attributes created without a range cover the whole text, so the style also holds for text set
  // later, as the error label needs. The scale is relative to the label's normal font size: 1.25
  // is a quarter larger.
  Pango::AttrList list;
  auto weightAttribute = Pango::Attribute::create_attr_weight(weight);
  auto scaleAttribute = Pango::Attribute::create_attr_scale(scale);
  list.insert(weightAttribute);
  list.insert(scaleAttribute);
  label.set_attributes(list);
}

}  // namespace

LocalM3UItemEditView::LocalM3UItemEditView(Gtk::Window& parent, const std::optional<PlaylistEntry>& entry,
                                           SaveAction onSave, CloseAction onClose, FileChooser* logoChooser,
                                           Scheduler& scheduler)
    : onSave_(std::move(onSave)), onClose_(std::move(onClose)), scheduler_(scheduler), logoChooser_(logoChooser) {
  // `logoChooser_` points either at the caller's chooser, which must then outlive this view, or at
  // the one owned here. The rest of the code uses the pointer without caring which.
  if (!logoChooser_) {
    ownLogoChooser_ = std::make_unique<NativeFileChooser>(this);
    logoChooser_ = ownLogoChooser_.get();
  }
  set_modal(true);
  set_transient_for(parent);
  set_resizable(false);
  set_title(entry ? "Edit M3U8 Link" : "Add M3U8 Link");
  buildContent(LocalM3UItemFields::forEntry(entry), entry.has_value());

  // Escape cancels, as in every dialog; Return has no binding, and there is
  // no default widget for a field to activate.
  auto shortcuts = Gtk::ShortcutController::create();
  shortcuts->set_scope(Gtk::ShortcutScope::LOCAL);
  shortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                                Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                                  finish();
                                                  return true;
                                                })));
  add_controller(shortcuts);
  // Connected ahead of the default handler, and returning true stops that handler from destroying
  // the window. The sheet is only hidden, and its owner decides when to delete it after the close
  // callback.
  connections_.emplace_back(signal_close_request().connect(
      [this] {
        finish();
        return true;
      },
      false));
}

// Runs before any member is destroyed, so a file choice or a posted close that arrives later finds
// its token dead and touches nothing.
LocalM3UItemEditView::~LocalM3UItemEditView() { lifetime_.end(); }

void LocalM3UItemEditView::buildContent(const LocalM3UItemFields& seed, bool isEdit) {
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, sectionSpacing);
  content->set_margin(margin);
  // The margins lie outside the size request, so both are taken off: 20 on each side leaves
  // `width` - 40 for the content.
  content->set_size_request(width - 2 * margin, -1);

  title_ = Gtk::make_managed<Gtk::Label>(isEdit ? "Edit M3U8 Link" : "Add M3U8 Link");
  title_->set_halign(Gtk::Align::START);
  setTextStyle(*title_, Pango::Weight::SEMIBOLD, 1.25);
  content->append(*title_);

  auto* logoRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, rowSpacing);
  logoTile_ = Gtk::make_managed<LocalM3ULogoTile>();
  // The change handler is not connected yet, so the tile, and the "Remove Logo" button below, get
  // their first state from the seed by hand.
  logoTile_->show(seed.tileLogoURL());
  logoRow->append(*logoTile_);

  auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, fieldSpacing);
  fields->set_hexpand(true);
  fields->set_valign(Gtk::Align::CENTER);
  name_ = makeField("Channel or video name", seed.name);
  address_ = makeField("M3U8 URL", seed.address);
  logoAddress_ = makeField("Logo URL (optional)", seed.logoAddress);
  countryCode_ = makeField("Country code (for example: TR, US)", seed.countryCode);
  category_ = makeField("Category (optional)", seed.category);
  fields->append(*name_);
  fields->append(*address_);
  fields->append(*logoAddress_);
  auto* codeRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, fieldSpacing);
  // Both fields get the same width, whatever their text.
  codeRow->set_homogeneous(true);
  codeRow->append(*countryCode_);
  codeRow->append(*category_);
  fields->append(*codeRow);
  logoRow->append(*fields);
  content->append(*logoRow);

  auto* logoButtons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, fieldSpacing);
  chooseLogo_ = makeButton("Choose Logo File…");
  removeLogo_ = makeButton("Remove Logo");
  removeLogo_->set_visible(!seed.logoAddress.empty());
  logoButtons->append(*chooseLogo_);
  logoButtons->append(*removeLogo_);
  content->append(*logoButtons);

  error_ = Gtk::make_managed<Gtk::Label>();
  error_->set_halign(Gtk::Align::START);
  error_->set_xalign(0);
  error_->set_wrap(true);
  setTextStyle(*error_, Pango::Weight::NORMAL, 0.85);
  error_->add_css_class("error");
  error_->set_visible(false);
  content->append(*error_);

  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, fieldSpacing);
  actions->set_halign(Gtk::Align::END);
  cancel_ = makeButton("Cancel");
  save_ = makeButton("Save");
  save_->add_css_class("suggested-action");
  actions->append(*cancel_);
  actions->append(*save_);
  content->append(*actions);
  // The sheet is as wide as its content's minimum, never as its natural
  // width, which long placeholders would widen: a frame without scroll bars
  // passes on only the minimum.
  auto* frame = Gtk::make_managed<Gtk::ScrolledWindow>();
  frame->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::NEVER);
  frame->set_propagate_natural_height(true);
  frame->set_child(*content);
  set_child(*frame);

  connections_.emplace_back(chooseLogo_->signal_clicked().connect([this] { chooseLogoFile(); }));
  // Clearing the text fires the change handler below, which hides this button and refreshes the
  // tile.
  connections_.emplace_back(removeLogo_->signal_clicked().connect([this] { logoAddress_->set_text(""); }));
  // "Remove Logo" follows the field as typed: spaces alone still count.
  connections_.emplace_back(logoAddress_->signal_changed().connect([this] {
    removeLogo_->set_visible(!logoAddress_->get_text().empty());
    // The tile follows the field as typed, at every change.
    logoTile_->show(this->fields().tileLogoURL());
  }));
  connections_.emplace_back(cancel_->signal_clicked().connect([this] { finish(); }));
  connections_.emplace_back(save_->signal_clicked().connect([this] { save(); }));
}

// Returns the text exactly as typed; nothing is checked here. The values are positional, so their
// order must match the members of `LocalM3UItemFields`.
LocalM3UItemFields LocalM3UItemEditView::fields() const {
  return {name_->get_text(), address_->get_text(), logoAddress_->get_text(), countryCode_->get_text(),
          category_->get_text()};
}

void LocalM3UItemEditView::save() {
  // A click that arrives after the sheet has closed must not save a second time.
  if (closed_) return;
  auto result = fields().validated();
  // Validation yields either a message or a finished item. On a message the sheet stays open with
  // the typed text intact, so the user can correct it and save again.
  if (const auto* message = std::get_if<std::string>(&result)) {
    // Plain text: nothing typed is ever read as markup.
    error_->set_text(*message);
    error_->set_visible(true);
    return;
  }
  // The save callback runs at once, while the close callback is only posted by `finish()`, so the
  // caller gets the item before it hears of the close.
  if (onSave_) onSave_(std::get<LocalM3UItem>(result));
  finish();
}

void LocalM3UItemEditView::chooseLogoFile() {
  if (closed_) return;
  FileChooser::Options options{"Choose TV Logo", std::nullopt, {"png", "jpg", "jpeg", "webp", "gif"}};
  // The choice may arrive after the sheet was closed or deleted. `alive` has to be tested first,
  // because `closed_` is a member and can only be read while the view exists. No file means
  // nothing was chosen, and the field keeps its text.
  logoChooser_->chooseFile(options, [this, alive = lifetime_.token()](std::optional<Url> file) {
    if (!alive || closed_ || !file) return;
    // Setting the text fires the change handler, so the tile and "Remove Logo" follow without
    // further calls.
    logoAddress_->set_text(file->absoluteString());
  });
}

void LocalM3UItemEditView::finish() {
  if (closed_) return;
  // Set before anything else, so that a second Escape, click or close request returns early and
  // the close callback is posted once.
  closed_ = true;
  set_visible(false);
  // The close callback may delete this view, and `finish()` is usually called from inside one of
  // its own signal handlers. Posting lets that handler return first; the token covers a view
  // deleted before the post runs.
  scheduler_.post([this, alive = lifetime_.token()] {
    if (alive && onClose_) onClose_();
  });
}
