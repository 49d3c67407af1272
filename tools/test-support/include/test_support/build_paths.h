/*
 * Gives test code the locations of build outputs, source folders and tools as C strings, declared
 * here and defined in another source. Most are reached through macros that expand to the
 * namespace's pointers, so a test reads a variable at run time where the macro looks like a
 * literal. The two must stay in step: a renamed variable breaks its macro only where a test uses
 * it.
 */
#pragma once

// Where the tests find this build's programs, modules and files. The paths are compiled into one
// generated source of test_support alone, not into each test, so that a test's own objects hold no
// path of the clone they were built in and the compiler cache serves them to every clone.
namespace test_support::build_paths {

// Without extern, a const pointer at namespace scope would have internal linkage and need an
// initializer here; with it, every test shares the one definition.
extern const char* const bin_dir;
extern const char* const build_dir;
extern const char* const source_dir;
extern const char* const screenshot_dir;
extern const char* const cmake_command;
extern const char* const nm;
extern const char* const desktop_file_validate;
// This one and the next have no macro below, so tests use the qualified name.
extern const char* const durvel_desktop_lsan_suppressions;
extern const char* const ostrel_desktop_lsan_suppressions;
extern const char* const fw_fixture_script;
extern const char* const golden_script;
extern const char* const lang_folder;
extern const char* const xtime_year_table;
extern const char* const durv_layout;
extern const char* const skin_gen_sample;

// Programs and modules; empty where the build has no such target.
extern const char* const recorder_sim;
extern const char* const grid_module;
extern const char* const ostrel_program;
extern const char* const alpha_module;
extern const char* const beta_module;
extern const char* const regsvr;
extern const char* const pelsar_module;
extern const char* const pelsar_testing_module;
extern const char* const pelsar_probe;
extern const char* const com_test_server;
extern const char* const sarnex_module;
extern const char* const address_entry;
extern const char* const morvex_module;
extern const char* const durvel;
extern const char* const backup_gen;
extern const char* const skin_gen_program;
extern const char* const recording_control;

} // namespace test_support::build_paths

// The leading :: makes the macro work inside any namespace. The result is a pointer, not a
// literal: DURVEL_BIN_DIR "/x" does not compile, while std::string(DURVEL_BIN_DIR) + "/x" does.
#define DURVEL_BIN_DIR (::test_support::build_paths::bin_dir)
#define LANG_TEST_BIN_DIR DURVEL_BIN_DIR
// Expands to bin_dir, not to lang_folder, which LANG_FOLDER below gives.
#define MORVEX_LANG_FOLDER DURVEL_BIN_DIR
#define BUILD_DIR (::test_support::build_paths::build_dir)
#define SOURCE_DIR (::test_support::build_paths::source_dir)
#define SCREENSHOT_DIR (::test_support::build_paths::screenshot_dir)
#define CMAKE_COMMAND (::test_support::build_paths::cmake_command)
// A macro ignores namespaces, so a short name like this replaces the same identifier in any code
// after the include.
#define NM (::test_support::build_paths::nm)
#define DESKTOP_FILE_VALIDATE (::test_support::build_paths::desktop_file_validate)
#define FW_FIXTURE_SCRIPT (::test_support::build_paths::fw_fixture_script)
#define GOLDEN_SCRIPT (::test_support::build_paths::golden_script)
#define LANG_FOLDER (::test_support::build_paths::lang_folder)
#define XTIME_YEAR_TABLE (::test_support::build_paths::xtime_year_table)
#define DURV_LAYOUT (::test_support::build_paths::durv_layout)
#define SKIN_GEN_SAMPLE (::test_support::build_paths::skin_gen_sample)
// Defined in every build, so #ifdef cannot tell whether the target exists; test for an empty
// string at run time.
#define RECORDER_SIM (::test_support::build_paths::recorder_sim)
#define GRID_MODULE (::test_support::build_paths::grid_module)
#define OSTREL_PROGRAM (::test_support::build_paths::ostrel_program)
#define ALPHA_MODULE (::test_support::build_paths::alpha_module)
#define BETA_MODULE (::test_support::build_paths::beta_module)
#define REGSVR (::test_support::build_paths::regsvr)
#define PELSAR_MODULE (::test_support::build_paths::pelsar_module)
#define PELSAR_TESTING_MODULE (::test_support::build_paths::pelsar_testing_module)
#define PELSAR_PROBE (::test_support::build_paths::pelsar_probe)
#define COM_TEST_SERVER (::test_support::build_paths::com_test_server)
#define SARNEX_MODULE (::test_support::build_paths::sarnex_module)
#define ADDRESS_ENTRY (::test_support::build_paths::address_entry)
#define MORVEX_MODULE (::test_support::build_paths::morvex_module)
#define DURVEL (::test_support::build_paths::durvel)
#define BACKUP_GEN (::test_support::build_paths::backup_gen)
#define SKIN_GEN_PROGRAM (::test_support::build_paths::skin_gen_program)
#define RECORDING_CONTROL (::test_support::build_paths::recording_control)
