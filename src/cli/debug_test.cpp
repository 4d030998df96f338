// The debug rendering of the model, one-line and pretty.
#include <gtest/gtest.h>

#include <string>

#include "cli/cli.h"

namespace {

using namespace cli;

TEST(DebugString, OneLineForm) {
  EXPECT_EQ(debug_string(std::optional<Commands>()), "None");
  // A command without fields has no braces, and the round bracket of Some adds no inner spaces.
  EXPECT_EQ(debug_string(std::optional<Commands>(commands::Whoami{})), "Some(Whoami)");
  EXPECT_EQ(debug_string(Commands(commands::Whoami{})), "Whoami");
  EXPECT_EQ(debug_string(LiveCommands(live::Stop{std::nullopt, true})),
            "Stop { id: None, all: true }");
  // The nested command is no argument of `live`, so its field gets the fixed name `command` from
  // field_name.
  EXPECT_EQ(debug_string(Commands(commands::Live{live::ListPsyches{}})),
            "Live { command: ListPsyches }");
  EXPECT_EQ(
      debug_string(
          Commands(commands::NewAlarm{"z", "5m", std::filesystem::path("b.txt"), {"x", "y"}})),
      R"(NewAlarm { self_id: "z", time_spec: "5m", message_file: Some("b.txt"), message: ["x", "y"] })");
  // The largest u64 and u32 values show that neither width is narrowed or printed as signed.
  EXPECT_EQ(
      debug_string(
          Commands(commands::PsycheWrapper{"z", 18446744073709551615u, 4294967295u, "s", "0"})),
      R"(PsycheWrapper { self_id: "z", period: 18446744073709551615, gen: 4294967295, session_name: "s", pulse_psyche: "0" })");
}

// Depth grows by one per open bracket, whatever its kind: Some( puts Send at 4 spaces, and the
// brace of Send puts its fields at 8.
TEST(DebugString, PrettyFormIndentsEveryLevelByFourWithTrailingCommas) {
  EXPECT_EQ(
      debug_string(
          std::optional<Commands>(commands::Send{"bob", std::nullopt, std::nullopt, false}), true),
      "Some(\n"
      "    Send {\n"
      "        target: \"bob\",\n"
      "        from: None,\n"
      "        reply_to: None,\n"
      "        deferred: false,\n"
      "    },\n"
      ")");
  // Three levels deep: `command` at 4 spaces, the fields of AmendSignoff at 8 and the list items
  // at 12.
  EXPECT_EQ(debug_string(Commands(commands::Live{live::AmendSignoff{"a1", {"x", "y"}}}), true),
            "Live {\n"
            "    command: AmendSignoff {\n"
            "        self_id: \"a1\",\n"
            "        message: [\n"
            "            \"x\",\n"
            "            \"y\",\n"
            "        ],\n"
            "    },\n"
            "}");
  // Even a plain number inside Some takes a line of its own, with a trailing comma.
  EXPECT_EQ(debug_string(LiveCommands(live::Start{"a", 480, false}), true),
            "Start {\n"
            "    id: \"a\",\n"
            "    period: Some(\n"
            "        480,\n"
            "    ),\n"
            "    pulse_psyche: false,\n"
            "}");
  // None and an empty list open no level, so they stay on the line of their field.
  EXPECT_EQ(debug_string(Commands(commands::NewAlarm{"z", "5m", std::nullopt, {}}), true),
            "NewAlarm {\n"
            "    self_id: \"z\",\n"
            "    time_spec: \"5m\",\n"
            "    message_file: None,\n"
            "    message: [],\n"
            "}");
  EXPECT_EQ(debug_string(std::optional<Commands>(commands::Whoami{}), true),
            "Some(\n    Whoami,\n)");
  EXPECT_EQ(debug_string(std::optional<Commands>(), true), "None");
}

// `text` is the raw input, and `quoted` is the exact expected output including the outer quotes.
struct Escape {
  std::string text;
  std::string quoted;
};

class DebugQuoted : public testing::TestWithParam<Escape> {};

TEST_P(DebugQuoted, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(debug_quoted(GetParam().text), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(Texts, DebugQuoted,
                         testing::Values(Escape{"bob", R"("bob")"}, Escape{"", R"("")"},
                                         Escape{"a\"b", R"("a\"b")"}, Escape{"a\\b", R"("a\\b")"},
                                         Escape{"'", R"("'")"}, Escape{"\n\r\t", R"("\n\r\t")"},
                                         Escape{std::string("a\0b", 3), R"("a\0b")"},
                                         Escape{"\x1b[0m", R"("\u{1b}[0m")"},
                                         Escape{"\x7f", R"("\u{7f}")"},
                                         Escape{"\xC2\x85", R"("\u{85}")"},  // U+0085, a C1 control
                                         Escape{"h\xC3\xA9 \xE2\x80\x94",
                                                "\"h\xC3\xA9 \xE2\x80\x94\""},  // é and an em dash
                                         Escape{"a\xFF"
                                                "b\xC3",
                                                R"("a\xFFb\xC3")"}));

}  // namespace
