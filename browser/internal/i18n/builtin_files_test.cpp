// The built-in translation files: complete, consistent and as the
// program's own texts require.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "internal/i18n/embedded.h"
#include "internal/i18n/i18n.h"
#include "internal/i18n/test_support.h"
#include "internal/i18n/translation_file.h"

namespace i18n {
namespace {

// Every key the program and its tools ask for.
const char* const kRequiredKeys[] = {
    "lang_name",
    "lang_order",
    "game_language",
    "app_title",
    "tab_internet",
    "tab_favorites",
    "tab_history",
    "tab_rating",
    "label_server",
    "label_address",
    "label_game",
    "label_players",
    "label_password",
    "label_map",
    "label_ping",
    "label_search",
    "label_game_path",
    "label_game_params",
    "label_language",
    "label_theme",
    "label_font_size",
    "label_cache_servers",
    "label_no_players",
    "label_version",
    "label_example_address",
    "label_server_address",
    "label_latency",
    "label_latency_any",
    "label_filters",
    "label_new_address",
    "label_copied",
    "label_last_visit",
    "label_history_empty",
    "label_auto_update",
    "label_auto_update_interval",
    "label_max_history_entries",
    "label_concurrent_loads",
    "label_auto_load",
    "label_start_tab",
    "label_rating",
    "label_rating_empty",
    "label_internet_empty",
    "label_favorites_empty",
    "label_credits",
    "label_launch_mode",
    "label_latency_upto",
    "label_rating_limit",
    "label_rating_top",
    "label_remember_sort",
    "label_remember_widths",
    "label_quick_connect",
    "label_skyport_method",
    "label_enter_password",
    "label_scan_refresh",
    "label_animations",
    "chk_not_empty",
    "chk_not_full",
    "chk_no_password",
    "chk_only_responding",
    "chk_only_realslots",
    "chk_clear_quick_address",
    "chk_auto_connect",
    "chk_no_animations",
    "btn_refresh",
    "btn_connect",
    "btn_add_favorite",
    "btn_settings",
    "btn_launch_game",
    "btn_add",
    "btn_cancel",
    "btn_ok",
    "btn_confirm",
    "btn_save",
    "btn_players",
    "btn_stop",
    "btn_refresh_server",
    "btn_copy_to_clipboard",
    "btn_clear",
    "btn_remove",
    "theme_dark",
    "theme_light",
    "theme_standard",
    "font_tiny",
    "font_small",
    "font_normal",
    "font_medium",
    "font_large",
    "font_xlarge",
    "font_huge",
    "cache_none",
    "cache_15min",
    "cache_30min",
    "cache_1h",
    "cache_6h",
    "cache_12h",
    "cache_1d",
    "cache_3d",
    "cache_7d",
    "cache_14d",
    "cache_1m",
    "cache_3m",
    "cache_6m",
    "cache_1y",
    "cache_3y",
    "cache_5y",
    "conc_dialup",
    "conc_adsl",
    "conc_cable",
    "conc_fiber",
    "conc_datacenter",
    "conc_maxcenter",
    "freq_very_often",
    "freq_often",
    "freq_standard",
    "freq_rarely",
    "freq_very_rarely",
    "freq_moderate",
    "opt_custom",
    "opt_unlimited",
    "launch_custom",
    "dialog_title_favorite",
    "dialog_title_players",
    "dialog_title_confirm",
    "title_server_password",
    "status_ready",
    "status_loading",
    "status_launch",
    "status_game_launched",
    "status_address_copied",
    "status_stopped",
    "status_filtered",
    "status_history_cleared",
    "status_master_failed",
    "status_server_full",
    "info_success",
    "info_invalid_format",
    "info_invalid_address",
    "info_domain_error",
    "info_added_favorite",
    "info_already_favorite",
    "info_remove_confirm",
    "info_add_confirm",
    "info_file_not_found",
    "info_settings_saved",
    "info_restart_required",
    "info_failed_force_kill_win32",
    "info_clear_history_confirm",
    "info_remove_history_confirm",
    "info_game_path_empty",
    "info_already_favorite_as",
    "info_replace_favorite",
    "table_col_name",
    "table_col_score",
    "table_col_time",
    "symbol_yes",
    "symbol_no",
    "symbol_loading",
    "format_datetime",
    "section_interface",
    "section_servers",
    "section_tabs",
    "section_about",
    "error_invalid_interval",
    "error_invalid_max_history_entries",
    "error_invalid_concurrent_loads",
    "error_invalid_rating_limit",
    "error_invalid_scan_refresh",
    "invalid_address_format",
    "invalid_address",
    "no_addresses_found",
    "label_recovered_panic",
    "err_a2s_bad_header",
    "err_a2s_short_packet",
    "err_a2s_unsupported_type",
    "err_a2s_not_dk16",
    "err_incomplete_read",
    "err_body_too_large",
    "err_body_truncated",
    "err_queue_expected_object",
    "err_queue_bad_key",
    "err_queue_bad_value",
    "err_unexpected_status",
    "err_process_exit_timeout",
    "err_get_executable",
    "err_restart_failed",
    "err_theme_variant",
    "err_theme_color_name",
    "err_theme_color_value",
    "err_theme_no_name",
    "err_theme_duplicate",
    "err_user_translation_base",
    "err_settings_null",
    "err_link_bad",
    "log_config_dir_failed",
    "err_password_unsafe",
    "err_skyport_password",
    "log_config_read_failed",
    "log_config_write_default_failed",
    "log_config_corrupted",
    "log_config_corrupted_ignoring",
    "log_config_unreadable_kept",
    "log_history_save_failed",
    "log_favorites_save_failed",
    "log_config_save_failed",
    "log_i18n_dir_failed",
    "log_i18n_read_failed",
    "log_i18n_bad_json",
    "log_listener_start_failed",
    "log_activation_failed",
    "log_game_stop_failed",
    "log_panic_recovered",
    "log_user_translation_bad",
    "log_user_theme_bad",
    "log_builtin_theme_bad",
    "author1_name",
    "author1_role",
    "author2_name",
    "author2_role",
    "author3_name",
    "author_role_ideas_bugs_testing",
    "author4_name",
    "author5_name",
    "author5_role",
    "author6_name",
    "author6_role",
    "flag_enable_auto",
    "label_master_servers",
    "err_flag_value",
    "log_flag_bad",
    "flag_debug",
    "flag_export_lang",
    "flag_export_theme",
    "err_export_lang",
    "err_export_theme",
    "log_export_written",
    "log_export_failed",
    "info_failed_force_kill_linux",
    "cli_sent_to_window",
    "cli_game_not_running",
    "cli_game_closed",
    "cli_no_response",
    "cli_offline",
    "cli_total",
    "err_cli_password",
    "err_cli_sort",
    "err_cli_list",
    "help_usage",
    "help_section_commands",
    "help_section_list",
    "help_section_settings",
    "help_values",
    "help_range",
    "help_default",
    "help_info",
    "help_players",
    "help_list",
    "help_json",
    "help_filter_name",
    "help_filter_map",
    "help_filter_maxping",
    "help_filter_notempty",
    "help_filter_notfull",
    "help_filter_nopassword",
    "help_filter_all",
    "help_sort",
    "help_sort_desc",
    "help_limit",
    "help_connect",
    "help_password",
    "help_game_open",
    "help_game_close",
    "help_set_game_launch_mode",
    "help_set_game_skyport_method",
    "help_set_game_exe",
    "help_set_game_params",
    "help_set_interface_language",
    "help_set_interface_theme",
    "help_set_interface_font_size",
    "help_set_interface_start_tab",
    "help_set_interface_scan_refresh_ms",
    "help_set_interface_animations",
    "help_set_servers_cache",
    "help_set_servers_concurrent_loads",
    "help_set_servers_master_servers",
    "help_set_servers_rating_limit",
    "help_set_servers_clear_quick_address",
    "help_set_tabs_auto_update_interval_sec",
    "help_set_tabs_max_history_entries",
    "help_set_tab_auto_load",
    "help_set_tab_auto_update",
    "help_set_tab_remember_sort",
    "help_set_tab_sort_column",
    "help_set_tab_sort_desc",
    "help_set_tab_remember_widths",
    "help_set_window_width",
    "help_set_window_height",
};

// Exact English wording for part of the keys. The texts are compared byte for byte, including "…"
// in opt_custom and the trailing space in dialog_title_players, so a change of wording in the
// English file has to be repeated here. Keys without a row are checked for presence, and their
// English text must not be empty, but it may change freely.
const std::pair<const char*, const char*> kEnglishTexts[] = {
    {"app_title", "Dunmark 1.6 - Servers"},
    {"label_no_players", "- No Players -"},
    {"label_version", "Version [%s]:"},
    {"label_new_address", "Address (ip:port OR domain:port):"},
    {"label_history_empty", "History is empty"},
    {"label_rating_empty", "Rating unavailable"},
    {"label_internet_empty", "Server list unavailable"},
    {"label_favorites_empty", "Favorites list is empty"},
    {"label_latency_upto", "up to %d ms"},
    {"label_rating_top", "TOP-%d"},
    {"opt_custom", "Custom…"},
    {"dialog_title_players", "Players on server "},
    {"title_server_password", "Password for %s"},
    {"status_ready", "Ready"},
    {"status_loading", "Loading server list..."},
    {"status_launch", "Launching: %s"},
    {"status_game_launched", "Game launched"},
    {"status_address_copied", "Server %s address copied!"},
    {"status_stopped", "Stopped!"},
    {"status_filtered", "Show: %d | Online: %d | All: %d"},
    {"status_history_cleared", "History cleared"},
    {"status_master_failed", "Failed to load server list: all master servers unavailable"},
    {"status_server_full", "Server is full"},
    {"info_success", "Info"},
    {"info_invalid_format", "Invalid address format"},
    {"info_invalid_address", "Invalid server address"},
    {"info_domain_error", "Could not resolve host: %s"},
    {"info_added_favorite", "Server %s added to favorites"},
    {"info_already_favorite", "Server is already in favorites"},
    {"info_remove_confirm", "Remove %s from favorites?"},
    {"info_add_confirm", "Add %s to favorites?"},
    {"info_file_not_found", "Game executable not found: %s"},
    {"info_settings_saved", "Settings saved"},
    {"info_restart_required", "Language changed. The app will restart."},
    {"info_failed_force_kill_win32", "failed to force kill process %s: %v"},
    {"info_clear_history_confirm", "Are you sure you want to clear all history?"},
    {"info_remove_history_confirm", "Remove %s from history?"},
    {"info_game_path_empty", "Game path is not set"},
    {"info_already_favorite_as", "The server is already in favorites as %s"},
    {"info_replace_favorite", "This server is already in favorites as %s. Replace it with %s?"},
    {"symbol_yes", "+"},
    {"symbol_no", "-"},
    {"symbol_loading", "..."},
    {"error_invalid_interval", "Interval must be between %d and %d seconds"},
    {"error_invalid_max_history_entries", "Enter a number greater than 0"},
    {"error_invalid_concurrent_loads", "Value must be between %d and %d"},
    {"error_invalid_rating_limit", "Number of servers in rating must be between %d and %d"},
    {"error_invalid_scan_refresh", "Value must be between %d and %d ms"},
    {"invalid_address_format", "invalid address format"},
    {"invalid_address", "invalid address"},
    {"no_addresses_found", "no addresses found for %s"},
    {"label_recovered_panic", "recovered panic querying %s:%d: %v"},
    {"err_a2s_bad_header", "a2s: bad packet header"},
    {"err_a2s_short_packet", "a2s: packet too short"},
    {"err_a2s_unsupported_type", "a2s: unsupported response type"},
    {"err_a2s_not_dk16", "a2s: not a Dunmark 1.6 (Emberline) response"},
    {"err_incomplete_read", "download interrupted: %v"},
    {"err_body_too_large", "response exceeds %d bytes"},
    {"err_body_truncated", "received %d of %d bytes"},
    {"err_queue_expected_object", "queue: expected a JSON object"},
    {"err_queue_bad_key", "queue: invalid key %v"},
    {"err_queue_bad_value", "queue: value for %q must be a string"},
    {"err_unexpected_status", "unexpected status: %d"},
    {"err_process_exit_timeout", "process did not exit in time"},
    {"err_get_executable", "failed to determine the executable path: %v"},
    {"err_restart_failed", "failed to restart the application: %v"},
    {"err_user_translation_base", "\"base\": %q is not a built-in language"},
    {"err_settings_null", "the file contains null instead of settings"},
    {"err_link_bad", "Invalid server link. Expected: vtr://connect/address[:port][/password]"},
    {"log_config_dir_failed", "failed to create config dir %q: %v"},
    {"log_config_read_failed", "failed to read %q: %v"},
    {"log_config_write_default_failed", "failed to write default config: %v"},
    {"log_config_corrupted", "%q is corrupted, using defaults: %v"},
    {"log_config_corrupted_ignoring", "%q is corrupted, ignoring: %v"},
    {"log_history_save_failed", "failed to save history: %v"},
    {"log_favorites_save_failed", "failed to save favorites: %v"},
    {"log_config_save_failed", "failed to save config: %v"},
    {"log_i18n_dir_failed", "failed to read translations dir: %v"},
    {"log_i18n_read_failed", "failed to read locale file %q: %v"},
    {"log_i18n_bad_json", "locale file %q is invalid, skipping: %v"},
    {"log_listener_start_failed", "failed to start single-instance listener: %v"},
    {"log_game_stop_failed", "failed to stop previous game process: %v"},
    {"log_panic_recovered", "recovered panic: %v\n%s"},
    {"log_user_translation_bad", "Translation %q skipped: %v"},
    {"log_user_theme_bad", "Theme %q skipped: %v"},
    {"log_builtin_theme_bad", "built-in theme %s is damaged: %v"},
    {"flag_enable_auto", "enable auto-update and auto-load by default"},
    {"err_theme_variant", "\"variant\" must be \"dark\" or \"light\""},
    {"err_theme_color_name", "unknown color %q"},
    {"err_theme_color_value", "color %q: %q is not #RRGGBB or #RRGGBBAA"},
    {"err_theme_no_name", "\"lang\" must contain a name in at least one language"},
    {"err_theme_duplicate", "a theme with this file name is already loaded"},
};

// The complete key set of the toolkit section: a key missing from the English file or added to it
// fails the test. No texts are listed, because the English ones can be derived from the keys.
const char* const kToolkitKeys[] = {
    "(Select one)", "Advanced",
    "Cancel",       "Confirm",
    "Copy",         "Create Folder",
    "Cut",          "Enter filename",
    "Error",        "Favourites",
    "File",         "Folder",
    "New Folder",   "No",
    "OK",           "Open",
    "Paste",        "Quit",
    "Redo",         "Save",
    "Select all",   "Show Hidden Files",
    "Undo",         "Yes",
    "file.name",    "file.parent",
    "monday",       "monday.short",
    "tuesday",      "tuesday.short",
    "wednesday",    "wednesday.short",
    "thursday",     "thursday.short",
    "friday",       "friday.short",
    "saturday",     "saturday.short",
    "sunday",       "sunday.short",
};

// One row of expectations for a built-in language. All fields are strings, the order included,
// because the translation files hold them as texts and they are compared as such.
struct BuiltinLanguage {
  // The file name without ".json", and so the key into the map from ReadAll.
  const char* code;
  // The language's name in the language itself; it is expected both under lang_name and from
  // LanguageNames().
  const char* name;
  const char* order;
  const char* game;
  // Serves twice: as the expected layout text and as the expected result of formatting the
  // reference time with that layout.
  const char* datetime;
};

// The rows stand in the order in which LanguageNames() must return them, which is also that of
// their order numbers. A new built-in language needs a row here and an entry in the list of codes
// in the first test; the number of rows must equal the number of translation files.
const BuiltinLanguage kLanguages[] = {
    {"ru", "Русский", "1", "russian", "02.01.2006 15:04:05"},
    {"en", "English", "2", "english", "01/02/2006 15:04:05"},
    {"de", "Deutsch", "3", "german", "02.01.2006 15:04:05"},
    {"fr", "Français", "4", "french", "02/01/2006 15:04:05"},
    {"es", "Español", "5", "spanish", "02/01/2006 15:04:05"},
    {"pl", "Polski", "6", "polish", "02.01.2006 15:04:05"},
    {"cs", "Čeština", "7", "czech", "02.01.2006 15:04:05"},
    {"ro", "Română", "8", "romanian", "02.01.2006 15:04:05"},
    {"be", "Беларуская", "9", "belarusian", "02.01.2006 15:04:05"},
    {"uk", "Українська", "10", "ukrainian", "02.01.2006 15:04:05"},
    {"it", "Italiano", "11", "italian", "02/01/2006 15:04:05"},
};

// The placeholders of a text, in order ("%%" is none).
std::vector<std::string> Placeholders(std::string_view s) {
  // Kept in order of appearance, because arguments are matched to placeholders by position:
  // "%s:%d: %v" gives "%s", "%d", "%v", and a translation that swaps two of them no longer
  // compares equal.
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    // j runs over flags, width and precision to the letter that ends the placeholder. In "%5.2f"
    // it stops at the f, and the whole "%5.2f" is taken, so a translation that alters the
    // precision is noticed too.
    size_t j = i + 1;
    while (j < s.size() && std::string_view("-+# 0123456789.").find(s[j]) != std::string_view::npos) ++j;
    // Nothing is recorded for "%%", or for a text that ends before the closing letter.
    if (j < s.size() && s[j] != '%') out.emplace_back(s.substr(i, j - i + 1));
    // Continues after the character j stopped at. For "%%d" this skips the second percent sign,
    // which would otherwise be read as the start of "%d".
    i = j;
  }
  return out;
}

// Parses the embedded files directly, without starting the translation system, so the tests see
// the raw content of each file. The result is keyed by language code.
std::map<std::string, detail::TranslationFile> ReadAll() {
  std::map<std::string, detail::TranslationFile> files;
  for (const EmbeddedFile& f : EmbeddedTranslations()) {
    // Embedded files of other kinds are passed over; they would not parse as translations.
    if (!f.name.ends_with(".json")) continue;
    detail::TranslationFile file;
    const Error err = detail::ParseTranslationFile(f.data, &file);
    // EXPECT rather than ASSERT: a file that does not parse is reported by name and the remaining
    // files are still read. ASSERT could not be used here anyway, since it returns without a value
    // and this function returns a map.
    EXPECT_EQ(err, nullptr) << f.name << ": " << Message(err);
    // 5 is the length of ".json", so "en.json" is stored under "en".
    files[std::string(f.name.substr(0, f.name.size() - 5))] = std::move(file);
  }
  return files;
}

// Reduces a map to its keys, so that two files can be compared by what they define, whatever their
// texts. In a failure message the sets appear sorted, which makes the odd key easier to find.
template <class M>
std::set<std::string> Keys(const M& m) {
  std::set<std::string> keys;
  for (const auto& kv : m) keys.insert(kv.first);
  return keys;
}

TEST(BuiltinFilesTest, ElevenLanguagesLoadWithoutProblems) {
  ::testing::internal::CaptureStderr();
  // Runs while stderr is being captured, so that whatever is logged during loading lands in the
  // captured text.
  test::StartWithLocale("en_US.UTF-8");
  // A single logged line about any translation fails the test. The call also ends the capture, so
  // later output appears normally again.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The order counts as well as the content. It follows the lang_order numbers, 1 for "ru" to 11
  // for "it", and is not alphabetical, which would put "be" first.
  const std::vector<std::string> want = {"ru", "en", "de", "fr", "es", "pl", "cs", "ro", "be", "uk", "it"};
  EXPECT_EQ(Languages(), want);
  std::vector<std::string> names;
  // The names come from the table, whose rows follow the same order as the codes above.
  for (const auto& l : kLanguages) names.push_back(l.name);
  EXPECT_EQ(LanguageNames(), names);
}

TEST(BuiltinFilesTest, EnglishHasEveryKeyAndTheFixedTexts) {
  const auto files = ReadAll();
  const auto& en = files.at("en");
  std::set<std::string> required(std::begin(kRequiredKeys), std::end(kRequiredKeys));
  // Comparing whole sets works in both directions: a required key missing from the file fails, and
  // so does a key in the file that nobody added to kRequiredKeys.
  EXPECT_EQ(Keys(en.vtr), required);
  for (const auto& [key, text] : kEnglishTexts) {
    auto it = en.vtr.find(key);
    // ASSERT stops the test here, because the next line would otherwise read through the end
    // iterator.
    ASSERT_NE(it, en.vtr.end()) << key;
    EXPECT_EQ(it->second, text) << key;
  }
  // This has to hold for the loop below to mean much, since that loop visits just the keys the
  // file has.
  EXPECT_EQ(Keys(en.toolkit), std::set<std::string>(std::begin(kToolkitKeys), std::end(kToolkitKeys)));
  for (const auto& [key, text] : en.toolkit) {
    // Derives the expected text from the key. "monday.short" gives "M" + "on" = "Mon", "monday"
    // gives "Monday", and keys that start with a capital or "(" are their own text. The order of
    // the branches matters: ".short" is tested before the general lower-case case, which would
    // otherwise expect "Monday.short", and the two "file." keys come first because they follow
    // none of these patterns.
    if (key == "file.name") EXPECT_EQ(text, "Name");
    else if (key == "file.parent") EXPECT_EQ(text, "Parent");
    else if (key.ends_with(".short")) EXPECT_EQ(text, std::string(1, key[0] - 'a' + 'A') + key.substr(1, 2));
    else if (key.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ(") != 0)
      EXPECT_EQ(text, std::string(1, key[0] - 'a' + 'A') + key.substr(1));
    else EXPECT_EQ(text, key);
  }
}

TEST(BuiltinFilesTest, EveryLanguageHasTheEnglishKeysAndPlaceholders) {
  const auto files = ReadAll();
  // Catches a translation file without a row in kLanguages, and a row without a file. It stops the
  // test, as the comparisons below assume the full set.
  ASSERT_EQ(files.size(), std::size(kLanguages));
  const auto& en = files.at("en");
  // English takes part too. Its comparisons with itself pass trivially, but the checks for a base
  // and for empty texts apply to it like to the others.
  for (const auto& [code, file] : files) {
    EXPECT_EQ(Keys(file.vtr), Keys(en.vtr)) << code;
    EXPECT_EQ(Keys(file.toolkit), Keys(en.toolkit)) << code;
    // A built-in file must not name a base language; it has to bring all the keys itself.
    EXPECT_TRUE(file.base.empty()) << code;
    for (const auto& [key, text] : en.vtr) {
      auto it = file.vtr.find(key);
      // The comparison of key sets above has already reported a missing key; skipping it here
      // avoids reading through the end iterator.
      if (it == file.vtr.end()) continue;
      // The number, kind and order of placeholders must agree with English, since the program
      // passes the same arguments whatever the language. "up to %d ms" translated without its "%d"
      // would fail here.
      EXPECT_EQ(Placeholders(it->second), Placeholders(text)) << code << " " << key << ": " << it->second;
      // An empty text would pass the key comparison, and the placeholder comparison too when the
      // English text has none, so it is checked separately.
      EXPECT_FALSE(it->second.empty()) << code << " " << key;
    }
    for (const auto& [key, text] : file.toolkit) EXPECT_FALSE(text.empty()) << code << " " << key;
  }
}

TEST(BuiltinFilesTest, LanguageTableAndDateLayouts) {
  const auto files = ReadAll();
  // The braces zero all fields, so those not set below have a defined value.
  std::tm reference{};
  // tm_year counts from 1900 and tm_mon from 0, so 106 and 0 stand for January 2006. Together with
  // the lines below this is 2 January 2006, 15:04:05, the moment the layouts themselves are
  // written with.
  reference.tm_year = 2006 - 1900;
  reference.tm_mon = 0;
  reference.tm_mday = 2;
  reference.tm_hour = 15;
  reference.tm_min = 4;
  reference.tm_sec = 5;
  for (const auto& l : kLanguages) {
    // at() throws for a code or key that is absent, which fails the test instead of comparing with
    // an empty text.
    const auto& vtr = files.at(l.code).vtr;
    EXPECT_EQ(vtr.at("lang_name"), l.name) << l.code;
    EXPECT_EQ(vtr.at("lang_order"), l.order) << l.code;
    EXPECT_EQ(vtr.at("game_language"), l.game) << l.code;
    EXPECT_EQ(vtr.at("format_datetime"), l.datetime) << l.code;
    // A layout is written as the reference time itself, so formatting that time must give the
    // layout back: "02.01.2006 15:04:05" stays as it is. Day 2 and month 1 differ, so a mix-up of
    // the two would show, as between "01/02/2006" for English and "02/01/2006" for French.
    EXPECT_EQ(FormatDateTime(vtr.at("format_datetime"), reference), l.datetime) << l.code;
    // The symbols are not translated: each language must carry the same ones as English.
    for (const char* symbol : {"symbol_yes", "symbol_no", "symbol_loading"})
      EXPECT_EQ(vtr.at(symbol), files.at("en").vtr.at(symbol)) << l.code << " " << symbol;
  }
}

// The settings dialog finds a preset by its shown text, so the options of
// one select must read differently in every language.
TEST(BuiltinFilesTest, OptionsOfOneSelectAreDistinct) {
  // Each inner list holds the keys offered together in one select. A key may occur in several
  // lists, as opt_custom does, and texts are compared within a list alone. freq_moderate and
  // freq_standard never share a list, so a language may use the same word for both. A new option
  // has to be added to its list here to be covered.
  const std::vector<std::vector<std::string>> selects = {
      {"freq_very_often", "freq_often", "freq_moderate", "freq_rarely", "freq_very_rarely", "opt_custom"},
      {"freq_very_often", "freq_often", "freq_standard", "freq_rarely", "freq_very_rarely", "opt_custom"},
      {"conc_dialup", "conc_adsl", "conc_cable", "conc_fiber", "conc_datacenter", "conc_maxcenter", "opt_custom"},
      {"opt_unlimited", "freq_standard", "opt_custom"},
      {"font_tiny", "font_small", "font_normal", "font_medium", "font_large", "font_xlarge", "font_huge"},
      {"cache_none", "cache_15min", "cache_30min", "cache_1h", "cache_6h", "cache_12h", "cache_1d", "cache_3d",
       "cache_7d", "cache_14d", "cache_1m", "cache_3m", "cache_6m", "cache_1y", "cache_3y", "cache_5y"},
      {"tab_internet", "tab_favorites", "tab_history", "tab_rating"},
  };
  // The map returned by ReadAll() lives until the loop ends, so code and file stay valid inside
  // it.
  for (const auto& [code, file] : ReadAll()) {
    for (const auto& keys : selects) {
      // Starts empty for every language and list, so equal texts in different selects don't clash.
      std::set<std::string> seen;
      // insert reports false when the text is already there, so the failure names the later of the
      // two keys with the same text.
      for (const auto& k : keys) EXPECT_TRUE(seen.insert(file.vtr.at(k)).second) << code << " " << k;
    }
  }
}

}  // namespace
}  // namespace i18n
