// The desktop's preferences read from GNOME's settings: animations and the double-click time.

#include <gio/gio.h>

#include "tovrin_platform/desktop.hpp"

namespace tovrin_platform::desktop {

namespace {

// The settings of `schema` when this system knows the schema and it has `key`; null otherwise.
GSettings* desktop_settings_with(const char* schema, const char* key) {
  // Looked up first: GSettings ends the process for a schema it doesn't know.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return nullptr;
  GSettingsSchema* found = g_settings_schema_source_lookup(source, schema, TRUE);
  if (found == nullptr) return nullptr;
  GSettings* settings = g_settings_schema_has_key(found, key) ? g_settings_new_full(found, nullptr, nullptr) : nullptr;
  g_settings_schema_unref(found);
  return settings;
}

}  // namespace

AnimationSetting::AnimationSetting()
    : settings_(desktop_settings_with("org.gnome.desktop.interface", "enable-animations")) {}

AnimationSetting::~AnimationSetting() {
  if (settings_ != nullptr) g_object_unref(settings_);
}

bool AnimationSetting::animations_off() const {
  return settings_ != nullptr && g_settings_get_boolean(settings_, "enable-animations") == FALSE;
}

DoubleClickSetting::DoubleClickSetting()
    : settings_(desktop_settings_with("org.gnome.desktop.peripherals.mouse", "double-click")) {}

DoubleClickSetting::~DoubleClickSetting() {
  if (settings_ != nullptr) g_object_unref(settings_);
}

std::optional<double> DoubleClickSetting::seconds() const {
  if (settings_ == nullptr) return std::nullopt;
  const gint ms = g_settings_get_int(settings_, "double-click");
  if (ms <= 0) return std::nullopt;
  return static_cast<double>(ms) / 1000.0;
}

}  // namespace tovrin_platform::desktop
