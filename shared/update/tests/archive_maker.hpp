/*
 * Builds gzip-compressed tar files in one of two ways. A list of entries goes through libarchive,
 * which lays out the headers, while a ready-made string of tar bytes is only compressed. The
 * second way takes headers built by hand, so a test can put values in them that a tar writer would
 * refuse or correct. Each writer opens its archive, writes the header before the data, then closes
 * and frees it.
 */
#pragma once
// Writes tar.gz archives for the tests, hostile ones included, with libarchive's writer.

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace update_test {

struct Entry {
  std::string path;
  std::string body;
  enum Kind { File, Dir, Symlink, Hardlink } kind = File;
  std::string link;  // symlink or hard-link target
  // Stored for directories and links too, so a test that needs an executable or searchable entry
  // sets its own.
  int mode = 0644;
};

inline void write_targz(const std::filesystem::path& out, const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_gzip(a);
  archive_write_open_filename(a, out.c_str());
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    // The path goes in as given, so a test can pass "../x" or an absolute path.
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_mtime(entry, 1'700'000'000, 0);
    archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
    switch (e.kind) {
      case Entry::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.body.size()));
        break;
      case Entry::Dir: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case Entry::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.link.c_str());
        break;
      case Entry::Hardlink:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.link.c_str());
        // A hard link carries no data of its own, so its size is zero and the next header follows
        // directly.
        archive_entry_set_size(entry, 0);
        break;
    }
    archive_write_header(a, entry);
    // A body given for a directory or link is ignored, as those entries announce no data.
    if (e.kind == Entry::File && !e.body.empty()) archive_write_data(a, e.body.data(), e.body.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// A raw tar stream (512-byte blocks) gzip-compressed as it stands.
inline void write_raw_targz(const std::filesystem::path& out, const std::string& tar) {
  archive* a = archive_write_new();
  // The raw format adds no tar framing, but still wants one regular-file entry before it accepts
  // data.
  archive_write_set_format_raw(a);
  archive_write_add_filter_gzip(a);
  archive_write_open_filename(a, out.c_str());
  archive_entry* entry = archive_entry_new();
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_write_header(a, entry);
  archive_write_data(a, tar.data(), tar.size());
  archive_entry_free(entry);
  archive_write_close(a);
  archive_write_free(a);
}

// One ustar header block with the given size field and type.
inline std::string raw_header(const std::string& name, const std::string& size_field, char type) {
  std::string h(512, '\0');
  h.replace(0, name.size(), name);
  h.replace(100, 7, "0000644");
  // The text is copied unchecked, so it may be invalid octal; up to 11 characters leave the
  // field's last byte NUL.
  h.replace(124, size_field.size(), size_field);
  h[156] = type;
  h.replace(257, 6, "ustar");
  h.replace(263, 2, "00");
  // The checksum is defined with its own eight bytes counted as spaces, so they are filled in
  // before summing.
  h.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  char field[8];
  std::snprintf(field, sizeof field, "%06o", sum);
  // Six octal digits and a NUL replace seven of the spaces; the eighth stays as the field's end.
  h.replace(148, 7, std::string(field, 6) + '\0');
  return h;
}

}  // namespace update_test
