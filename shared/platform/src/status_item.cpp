#include "tovrin_platform/status_item.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string_view>
#include <thread>

#include <tovrin_i18n/utf8.hpp>

#include "session_bus.hpp"

namespace tovrin_platform::status_item {

namespace {

constexpr const char* ITEM_PATH = "/StatusNotifierItem";
constexpr const char* MENU_PATH = "/MenuBar";
constexpr const char* ITEM_IFACE = "org.kde.StatusNotifierItem";
constexpr const char* MENU_IFACE = "com.canonical.dbusmenu";
constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";
constexpr int ITEM_CALL_TIMEOUT_MS = 5000;

constexpr const char* ITEM_XML = R"xml(<node><interface name="org.kde.StatusNotifierItem">
<property name="Category" type="s" access="read"/><property name="Id" type="s" access="read"/>
<property name="Title" type="s" access="read"/><property name="Status" type="s" access="read"/>
<property name="WindowId" type="i" access="read"/><property name="IconName" type="s" access="read"/>
<property name="IconPixmap" type="a(iiay)" access="read"/><property name="OverlayIconName" type="s" access="read"/>
<property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
<property name="AttentionIconName" type="s" access="read"/>
<property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
<property name="AttentionMovieName" type="s" access="read"/>
<property name="ToolTip" type="(sa(iiay)ss)" access="read"/><property name="ItemIsMenu" type="b" access="read"/>
<property name="Menu" type="o" access="read"/>
<method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
<method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
<method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
<method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
<signal name="NewTitle"/><signal name="NewIcon"/><signal name="NewAttentionIcon"/><signal name="NewOverlayIcon"/>
<signal name="NewToolTip"/><signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface></node>)xml";

constexpr const char* MENU_XML = R"xml(<node><interface name="com.canonical.dbusmenu">
<property name="Version" type="u" access="read"/><property name="TextDirection" type="s" access="read"/>
<property name="Status" type="s" access="read"/><property name="IconThemePath" type="as" access="read"/>
<method name="GetLayout"><arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/>
<arg type="as" name="propertyNames" direction="in"/><arg type="u" name="revision" direction="out"/>
<arg type="(ia{sv}av)" name="layout" direction="out"/></method>
<method name="GetGroupProperties"><arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/>
<arg type="a(ia{sv})" name="properties" direction="out"/></method>
<method name="GetProperty"><arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/>
<arg type="v" name="value" direction="out"/></method>
<method name="Event"><arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/>
<arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/></method>
<method name="EventGroup"><arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/></method>
<method name="AboutToShow"><arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/></method>
<method name="AboutToShowGroup"><arg type="ai" name="ids" direction="in"/><arg type="ai" name="updatesNeeded" direction="out"/>
<arg type="ai" name="idErrors" direction="out"/></method>
<signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ias)" name="removedProps"/></signal>
<signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
<signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
</interface></node>)xml";

std::atomic<unsigned> ITEM_SERIAL{0};

bool menu_prop_wanted(GVariant* names, const char* name) {
  if (names == nullptr || g_variant_n_children(names) == 0) return true;
  GVariantIter iter;
  g_variant_iter_init(&iter, names);
  const gchar* n = nullptr;
  while (g_variant_iter_next(&iter, "&s", &n))
    if (std::string_view(n) == name) return true;
  return false;
}

// Texts on the bus must be UTF-8: GVariant refuses anything else.
std::string bus_text(std::string text) {
  using namespace tovrin_i18n::utf8;
  if (valid(text, Nul::Refused)) return text;
  return lossy(text, Replacement::EachByte, Nul::Refused);
}

}  // namespace

std::expected<Pixmap, std::string> pixmap_from_rgba(std::size_t width, std::size_t height,
                                                    std::span<const std::uint8_t> rgba) {
  if (width == 0 || height == 0 || width > 4096 || height > 4096) return std::unexpected("icon size out of range");
  if (rgba.size() != width * height * 4) return std::unexpected("icon pixels don't match its size");
  Pixmap out{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), {}};
  out.argb.resize(rgba.size());
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    out.argb[i] = rgba[i + 3];
    out.argb[i + 1] = rgba[i];
    out.argb[i + 2] = rgba[i + 1];
    out.argb[i + 3] = rgba[i + 2];
  }
  return out;
}

struct StatusItem::Impl {
  Options options;  // labels and tooltip under `mutex`
  Handlers handlers;
  mutable std::mutex mutex;
  std::uint32_t revision = 1;
  session_bus::Connection bus;
  GMainContext* context = nullptr;
  std::atomic<bool> stopping{false};
  std::thread thread;
  GDBusNodeInfo* item_info = nullptr;
  GDBusNodeInfo* menu_info = nullptr;
  guint item_id = 0;
  guint menu_id = 0;
  guint watcher_sub = 0;
  std::string name;
  std::atomic<bool> visible{false};

  ~Impl();
  std::expected<void, std::string> request_name();
  std::expected<void, std::string> register_with_watcher();
  void release_name();

  GVariant* item_properties(std::int32_t id, GVariant* names) const;
  GVariant* layout(std::int32_t id, std::int32_t depth, GVariant* names) const;
  bool has_entry(std::int32_t id) const { return id >= 1 && static_cast<std::size_t>(id) <= options.menu.size(); }
  GVariant* icon_variant() const;
  GVariant* tooltip_variant() const;
};

StatusItem::Impl::~Impl() {
  // A flag and a wake-up rather than a loop's quit, which is lost when it comes before the run.
  stopping.store(true);
  if (context != nullptr) g_main_context_wakeup(context);
  if (thread.joinable()) thread.join();
  if (bus.get() != nullptr) {
    if (item_id != 0) g_dbus_connection_unregister_object(bus.get(), item_id);
    if (menu_id != 0) g_dbus_connection_unregister_object(bus.get(), menu_id);
    if (watcher_sub != 0) g_dbus_connection_signal_unsubscribe(bus.get(), watcher_sub);
  }
  bus.reset();
  if (context != nullptr) g_main_context_unref(context);
  if (item_info != nullptr) g_dbus_node_info_unref(item_info);
  if (menu_info != nullptr) g_dbus_node_info_unref(menu_info);
}

std::expected<void, std::string> StatusItem::Impl::request_name() {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), 4U /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
      ITEM_CALL_TIMEOUT_MS, nullptr, &error);
  if (reply == nullptr) return std::unexpected("couldn't own " + name + ": " + session_bus::take_message(error));
  guint32 result = 0;
  g_variant_get(reply, "(u)", &result);
  g_variant_unref(reply);
  // 1: primary owner; 4: already the owner.
  if (result != 1 && result != 4) return std::unexpected("couldn't own " + name + ": it is taken");
  return {};
}

void StatusItem::Impl::release_name() {
  GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", name.c_str()),
                                                nullptr, G_DBUS_CALL_FLAGS_NONE, ITEM_CALL_TIMEOUT_MS, nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
}

std::expected<void, std::string> StatusItem::Impl::register_with_watcher() {
  if (auto owned = request_name(); !owned) return owned;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus.get(), WATCHER_NAME, WATCHER_PATH, WATCHER_NAME,
                                                "RegisterStatusNotifierItem", g_variant_new("(s)", name.c_str()), nullptr,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, ITEM_CALL_TIMEOUT_MS, nullptr, &error);
  if (reply == nullptr) {
    const bool absent = session_bus::is_no_service(error);
    std::string text = session_bus::take_message(error);
    release_name();
    if (absent) return std::unexpected("no StatusNotifierWatcher on the session bus");
    return std::unexpected("the StatusNotifierWatcher refused the item: " + text);
  }
  g_variant_unref(reply);
  return {};
}

GVariant* StatusItem::Impl::icon_variant() const {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
  if (!options.icon.argb.empty()) {
    g_variant_builder_add(&b, "(ii@ay)", options.icon.width, options.icon.height,
                          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, options.icon.argb.data(),
                                                    options.icon.argb.size(), 1));
  }
  return g_variant_builder_end(&b);
}

GVariant* StatusItem::Impl::tooltip_variant() const {
  std::lock_guard lock(mutex);
  return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                       options.tooltip.c_str(), "");
}

// Under `mutex`.
GVariant* StatusItem::Impl::item_properties(std::int32_t id, GVariant* names) const {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  if (id == 0) {
    if (menu_prop_wanted(names, "children-display")) g_variant_builder_add(&b, "{sv}", "children-display", g_variant_new_string("submenu"));
  } else {
    const Entry& entry = options.menu[static_cast<std::size_t>(id - 1)];
    if (entry.separator) {
      if (menu_prop_wanted(names, "type")) g_variant_builder_add(&b, "{sv}", "type", g_variant_new_string("separator"));
    } else {
      if (menu_prop_wanted(names, "label")) g_variant_builder_add(&b, "{sv}", "label", g_variant_new_string(entry.label.c_str()));
      if (menu_prop_wanted(names, "enabled")) g_variant_builder_add(&b, "{sv}", "enabled", g_variant_new_boolean(TRUE));
    }
    if (menu_prop_wanted(names, "visible")) g_variant_builder_add(&b, "{sv}", "visible", g_variant_new_boolean(TRUE));
  }
  return g_variant_builder_end(&b);
}

// Under `mutex`.
GVariant* StatusItem::Impl::layout(std::int32_t id, std::int32_t depth, GVariant* names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (id == 0 && depth != 0) {
    for (std::size_t i = 0; i < options.menu.size(); ++i)
      g_variant_builder_add(&children, "v", layout(static_cast<std::int32_t>(i + 1), 0, names));
  }
  return g_variant_new("(i@a{sv}@av)", id, item_properties(id, names), g_variant_builder_end(&children));
}

namespace {

void item_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                 GDBusMethodInvocation* invocation, gpointer data) {
  auto* impl = static_cast<StatusItem::Impl*>(data);
  if (std::string_view(method) == "Activate" && impl->handlers.activate) impl->handlers.activate();
  // A right click is the desktop's: it shows the menu itself.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                        gpointer data) {
  auto* impl = static_cast<StatusItem::Impl*>(data);
  const std::string_view p(property);
  if (p == "Category") return g_variant_new_string("ApplicationStatus");
  if (p == "Id") return g_variant_new_string(impl->options.id.c_str());
  if (p == "Title") return g_variant_new_string(impl->options.title.c_str());
  if (p == "Status") return g_variant_new_string("Active");
  if (p == "WindowId") return g_variant_new_int32(0);
  if (p == "IconPixmap") return impl->icon_variant();
  if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap")
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
  if (p == "ToolTip") return impl->tooltip_variant();
  if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (p == "Menu") return g_variant_new_object_path(MENU_PATH);
  return g_variant_new_string("");  // the icon names: none, the pixmap serves
}

void menu_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
                 GDBusMethodInvocation* invocation, gpointer data) {
  auto* impl = static_cast<StatusItem::Impl*>(data);
  const std::string_view m(method);
  if (m == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = 0;
    GVariant* names = nullptr;
    g_variant_get(params, "(ii@as)", &parent, &depth, &names);
    std::unique_lock lock(impl->mutex);
    if (parent != 0 && !impl->has_entry(parent)) {
      lock.unlock();
      g_variant_unref(names);
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs", "no such menu item");
      return;
    }
    GVariant* reply = g_variant_new("(u@(ia{sv}av))", impl->revision, impl->layout(parent, depth, names));
    lock.unlock();
    g_variant_unref(names);
    g_dbus_method_invocation_return_value(invocation, reply);
  } else if (m == "GetGroupProperties") {
    GVariant* ids = nullptr;
    GVariant* names = nullptr;
    g_variant_get(params, "(@ai@as)", &ids, &names);
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a(ia{sv})"));
    {
      std::lock_guard lock(impl->mutex);
      const gsize n = g_variant_n_children(ids);
      for (gsize i = 0; i < n; ++i) {
        gint32 id = 0;
        g_variant_get_child(ids, i, "i", &id);
        if (id == 0 || impl->has_entry(id)) g_variant_builder_add(&b, "(i@a{sv})", id, impl->item_properties(id, names));
      }
    }
    g_variant_unref(ids);
    g_variant_unref(names);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&b)));
  } else if (m == "GetProperty") {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(params, "(i&s)", &id, &name);
    GVariant* value = nullptr;
    {
      std::lock_guard lock(impl->mutex);
      if (id == 0 || impl->has_entry(id)) {
        GVariant* props = g_variant_ref_sink(impl->item_properties(id, nullptr));
        value = g_variant_lookup_value(props, name, nullptr);
        g_variant_unref(props);
      }
    }
    if (value == nullptr) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs", "no such property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    g_variant_unref(value);
  } else if (m == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get(params, "(i&svu)", &id, &event, nullptr, nullptr);
    if (!impl->has_entry(id)) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs", "no such menu item");
      return;
    }
    // The click is handed on before the answer, so a caller that has its answer has been heard.
    if (std::string_view(event) == "clicked" && impl->handlers.clicked) impl->handlers.clicked(id);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (m == "EventGroup") {
    GVariantIter* iter = nullptr;
    g_variant_get(params, "(a(isvu))", &iter);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    std::vector<std::int32_t> clicks;
    gint32 id = 0;
    const gchar* event = nullptr;
    while (g_variant_iter_next(iter, "(i&svu)", &id, &event, nullptr, nullptr)) {
      if (!impl->has_entry(id)) {
        g_variant_builder_add(&errors, "i", id);
      } else if (std::string_view(event) == "clicked") {
        clicks.push_back(id);
      }
    }
    g_variant_iter_free(iter);
    if (impl->handlers.clicked)
      for (const std::int32_t c : clicks) impl->handlers.clicked(c);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
  } else if (m == "AboutToShow") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (m == "AboutToShowGroup") {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                                        g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
  }
}

GVariant* menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                        gpointer) {
  const std::string_view p(property);
  if (p == "Version") return g_variant_new_uint32(3);
  if (p == "TextDirection") return g_variant_new_string("ltr");
  if (p == "Status") return g_variant_new_string("normal");
  return g_variant_new_strv(nullptr, 0);
}

// A watcher that starts (again) after the item registered forgets it: register anew.
void watcher_appeared(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                      gpointer data) {
  auto* impl = static_cast<StatusItem::Impl*>(data);
  const gchar* new_owner = nullptr;
  g_variant_get(params, "(&s&s&s)", nullptr, nullptr, &new_owner);
  if (new_owner == nullptr || *new_owner == '\0' || !impl->visible.load()) return;
  g_dbus_connection_call(impl->bus.get(), WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", impl->name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         ITEM_CALL_TIMEOUT_MS, nullptr, nullptr, nullptr);
}

const GDBusInterfaceVTable ITEM_VTABLE = {item_method, item_property, nullptr, {}};
const GDBusInterfaceVTable MENU_VTABLE = {menu_method, menu_property, nullptr, {}};

}  // namespace

StatusItem::StatusItem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
StatusItem::~StatusItem() = default;

std::expected<std::unique_ptr<StatusItem>, std::string> StatusItem::start(Options options, Handlers handlers) {
  auto bus = session_bus::open();
  if (!bus) return std::unexpected(bus.error());
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  for (std::string* text : {&impl->options.id, &impl->options.title, &impl->options.tooltip})
    *text = bus_text(std::move(*text));
  for (Entry& entry : impl->options.menu) entry.label = bus_text(std::move(entry.label));
  impl->handlers = std::move(handlers);
  impl->bus = std::move(*bus);
  impl->name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++ITEM_SERIAL);
  impl->context = g_main_context_new();
  impl->item_info = g_dbus_node_info_new_for_xml(ITEM_XML, nullptr);
  impl->menu_info = g_dbus_node_info_new_for_xml(MENU_XML, nullptr);

  // Calls and signals for the objects go to the item's own context.
  g_main_context_push_thread_default(impl->context);
  GError* error = nullptr;
  impl->item_id = g_dbus_connection_register_object(impl->bus.get(), ITEM_PATH, impl->item_info->interfaces[0],
                                                    &ITEM_VTABLE, impl.get(), nullptr, &error);
  if (impl->item_id != 0) {
    impl->menu_id = g_dbus_connection_register_object(impl->bus.get(), MENU_PATH, impl->menu_info->interfaces[0],
                                                      &MENU_VTABLE, impl.get(), nullptr, &error);
  }
  if (impl->menu_id != 0) {
    impl->watcher_sub = g_dbus_connection_signal_subscribe(
        impl->bus.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        WATCHER_NAME, G_DBUS_SIGNAL_FLAGS_NONE, watcher_appeared, impl.get(), nullptr);
  }
  g_main_context_pop_thread_default(impl->context);
  if (impl->menu_id == 0) return std::unexpected("couldn't serve the tray icon: " + session_bus::take_message(error));

  // Serving first: the watcher may ask the item about itself before it answers.
  impl->thread = std::thread([served = impl.get()] {
    g_main_context_push_thread_default(served->context);
    while (!served->stopping.load()) g_main_context_iteration(served->context, TRUE);
    g_main_context_pop_thread_default(served->context);
  });
  if (auto registered = impl->register_with_watcher(); !registered) return std::unexpected(registered.error());
  impl->visible.store(true);
  return std::unique_ptr<StatusItem>(new StatusItem(std::move(impl)));
}

void StatusItem::set_label(std::int32_t id, std::string label) {
  label = bus_text(std::move(label));
  GVariant* props = nullptr;
  std::uint32_t revision = 0;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->has_entry(id)) return;
    const auto index = static_cast<std::size_t>(id - 1);
    if (impl_->options.menu[index].separator) return;
    if (impl_->options.menu[index].label == label) return;
    impl_->options.menu[index].label = std::move(label);
    revision = ++impl_->revision;
    GVariantBuilder updated;
    g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
    GVariantBuilder one;
    g_variant_builder_init(&one, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&one, "{sv}", "label", g_variant_new_string(impl_->options.menu[index].label.c_str()));
    g_variant_builder_add(&updated, "(i@a{sv})", id, g_variant_builder_end(&one));
    props = g_variant_new("(@a(ia{sv})@a(ias))", g_variant_builder_end(&updated),
                          g_variant_new_array(G_VARIANT_TYPE("(ias)"), nullptr, 0));
  }
  g_dbus_connection_emit_signal(impl_->bus.get(), nullptr, MENU_PATH, MENU_IFACE, "ItemsPropertiesUpdated", props,
                                nullptr);
  g_dbus_connection_emit_signal(impl_->bus.get(), nullptr, MENU_PATH, MENU_IFACE, "LayoutUpdated",
                                g_variant_new("(ui)", revision, 0), nullptr);
}

void StatusItem::set_tooltip(std::string tooltip) {
  tooltip = bus_text(std::move(tooltip));
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->options.tooltip == tooltip) return;
    impl_->options.tooltip = std::move(tooltip);
  }
  g_dbus_connection_emit_signal(impl_->bus.get(), nullptr, ITEM_PATH, ITEM_IFACE, "NewToolTip", nullptr, nullptr);
}

std::expected<void, std::string> StatusItem::set_visible(bool visible) {
  if (impl_->visible.load() == visible) return {};
  if (!visible) {
    impl_->release_name();
    impl_->visible.store(false);
    return {};
  }
  if (auto registered = impl_->register_with_watcher(); !registered) return registered;
  impl_->visible.store(true);
  return {};
}

bool StatusItem::visible() const { return impl_->visible.load(); }
const std::string& StatusItem::bus_name() const { return impl_->name; }

}  // namespace tovrin_platform::status_item
