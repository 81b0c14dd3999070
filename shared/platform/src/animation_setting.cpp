#include <gio/gio.h>

#include "tovrin_platform/desktop.hpp"

namespace tovrin_platform::desktop {

AnimationSetting::AnimationSetting() {
  // Looked up first: GSettings ends the process for a schema it doesn't know.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
  if (schema == nullptr) return;
  if (g_settings_schema_has_key(schema, "enable-animations")) settings_ = g_settings_new_full(schema, nullptr, nullptr);
  g_settings_schema_unref(schema);
}

AnimationSetting::~AnimationSetting() {
  if (settings_ != nullptr) g_object_unref(settings_);
}

bool AnimationSetting::animations_off() const {
  return settings_ != nullptr && g_settings_get_boolean(settings_, "enable-animations") == FALSE;
}

}  // namespace tovrin_platform::desktop
