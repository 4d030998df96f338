/*
 * Builds one JUnit report from the separate reports of single scenario runs. For each suite it
 * collects the scenarios of that name, cuts the test case out of each report or makes one up where
 * there is no report, and adds up the counts for the suite and the root. The reading is plain text
 * search that relies on the form in which GoogleTest writes its XML; it is no general XML parser.
 * Values taken from a report stay escaped and are written back as they are, while names, messages
 * and paths from the caller are escaped here.
 */
#include "check_command/junit_merge.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace check_command {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The counts that suites and the root sum, as GoogleTest names them.
constexpr std::array<std::string_view, 5> kCounts = {"tests", "failures", "disabled", "errors",
                                                     "skipped"};
// Positions in kCounts, and so in Totals::counts; reordering the names means changing these too.
constexpr std::size_t kTests = 0;
constexpr std::size_t kFailures = 1;
constexpr std::size_t kSkipped = 4;

struct Totals {
  std::array<long long, kCounts.size()> counts{};
  double seconds = 0;

  void add(const Totals& other) {
    for (std::size_t i = 0; i < counts.size(); ++i)
      counts[i] += other.counts[i];
    seconds += other.seconds;
  }
};

// GoogleTest writes every attribute as name="value", the value escaped, so
// that it holds no quote.
bool read_attributes(std::string_view tag, Attributes& attributes) {
  // Takes one attribute per round. For `tests="1" time="0.5"`, `equals` is 5 and `end` is 8, which
  // gives the name "tests" and the value "1"; nine characters are then dropped. A tag that closes
  // itself leaves a "/", which also ends the loop. Text that does not fit the pattern fails the
  // whole tag.
  for (;;) {
    while (!tag.empty() && (tag.front() == ' ' || tag.front() == '\n' || tag.front() == '\t'))
      tag.remove_prefix(1);
    if (tag.empty() || tag == "/") return true;
    const std::size_t equals = tag.find("=\"");
    if (equals == std::string_view::npos || equals == 0) return false;
    const std::size_t end = tag.find('"', equals + 2);
    if (end == std::string_view::npos) return false;
    attributes.emplace_back(tag.substr(0, equals), tag.substr(equals + 2, end - equals - 2));
    tag.remove_prefix(end + 1);
  }
}

// The attributes of the first `<name ...>` tag in `text`.
std::optional<Attributes> tag_attributes(std::string_view text, std::string_view name) {
  // The space after the name keeps a search for "testsuite" from stopping at "<testsuites ".
  const std::string open = "<" + std::string(name) + " ";
  const std::size_t start = text.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  // The first '>' is the tag's end because GoogleTest writes a '>' inside a value as an entity.
  const std::size_t end = text.find('>', start);
  if (end == std::string_view::npos) return std::nullopt;
  Attributes attributes;
  if (!read_attributes(text.substr(start + open.size(), end - start - open.size()), attributes))
    return std::nullopt;
  return attributes;
}

// The pointer leads into `attributes` and is good only while that vector lives unchanged.
const std::string* find(const Attributes& attributes, std::string_view name) {
  for (const auto& [key, value] : attributes) {
    if (key == name) return &value;
  }
  return nullptr;
}

// An attribute that is missing or holds no number counts as zero, so a report without "skipped"
// still adds up.
Totals totals_of(const Attributes& suite) {
  Totals totals;
  for (std::size_t i = 0; i < kCounts.size(); ++i) {
    if (const std::string* value = find(suite, kCounts[i]))
      totals.counts[i] = std::strtoll(value->c_str(), nullptr, 10);
  }
  if (const std::string* time = find(suite, "time"))
    totals.seconds = std::strtod(time->c_str(), nullptr);
  return totals;
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// Each CRLF as LF: GoogleTest on Windows ends some lines in CRLF.
std::string with_lf(std::string_view text) {
  std::string lf;
  lf.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lf += text[i];
  }
  return lf;
}

// One scenario's share of the merged report. The timestamp, tool and copy are kept as the report
// spells them and must not be escaped a second time.
struct Case {
  std::string xml;  // the <testcase> element, indented, ending in LF
  Totals totals;
  std::string timestamp;
  std::string tool;  // escaped already; empty when the report names none
  std::string copy;  // the newer copy the report names, the same way
};

std::optional<Case> case_from_report(std::string_view report) {
  const std::string text = with_lf(report);
  const std::optional<Attributes> root = tag_attributes(text, "testsuites");
  const std::optional<Attributes> suite = tag_attributes(text, "testsuite");
  const std::size_t start = text.find("<testcase ");
  const std::size_t suite_end = text.rfind("</testsuite>");
  if (!root || !suite || start == std::string::npos || suite_end == std::string::npos ||
      suite_end < start)
    return std::nullopt;
  // If no line break comes before the tag, rfind returns npos, and adding 1 wraps it to 0, the
  // start of the text.
  const std::size_t line_start = text.rfind('\n', start) + 1;  // keeps the indentation
  Case c;
  // Cuts up to and including the last line break before "</testsuite>". That takes the test case
  // with all its child elements but leaves out the closing tag's own indentation.
  c.xml = text.substr(line_start, text.rfind('\n', suite_end) + 1 - line_start);
  // The suite's counts can stand for the scenario's because each report is expected to hold one
  // scenario.
  c.totals = totals_of(*suite);
  if (const std::string* timestamp = find(*root, "timestamp")) c.timestamp = *timestamp;
  if (const std::string* tool = find(*root, "tool")) c.tool = *tool;
  if (const std::string* copy = find(*root, "copy")) c.copy = *copy;
  return c;
}

// Stands in for a scenario that left no XML: a failed case if the caller gives a failure,
// otherwise a skipped one. Both count as one test, so the totals cover scenarios that never ran.
Case made_case(const ScenarioReport& scenario) {
  Case c;
  const std::string start = "    <testcase name=\"" + xml_escaped(scenario.name) +
                            "\" status=\"run\" result=\"completed\" time=\"" +
                            seconds_text(scenario.seconds) + "\" classname=\"" +
                            xml_escaped(scenario.set) + "\">\n";
  c.totals.counts[kTests] = 1;
  c.totals.seconds = scenario.seconds;
  if (scenario.failure) {
    // Written twice below, as attribute and as text: an XML parser turns line breaks in an
    // attribute into spaces, but keeps them in the element's text.
    const std::string message = xml_escaped(*scenario.failure);
    c.xml = start + "      <failure message=\"" + message + "\" type=\"\">" + message +
            "</failure>\n    </testcase>\n";
    c.totals.counts[kFailures] = 1;
  } else {
    c.xml = start + "      <skipped message=\"not run\" />\n    </testcase>\n";
    c.totals.counts[kSkipped] = 1;
  }
  return c;
}

// The test case with `classname` as its class name.
std::string with_classname(std::string xml, std::string_view classname) {
  // This text cannot occur inside a value, where a quote would be escaped, so the first match is
  // the test case's own attribute.
  constexpr std::string_view kAttribute = " classname=\"";
  const std::size_t start = xml.find(kAttribute);
  if (start == std::string::npos) return xml;
  const std::size_t value = start + kAttribute.size();
  const std::size_t end = xml.find('"', value);
  if (end == std::string::npos) return xml;
  return xml.replace(value, end - value, xml_escaped(classname));
}

std::string builds_text(const ReportSuite& suite) {
  // A suite without a tool gets neither attribute, even if it has a copy.
  if (suite.tool.empty()) return {};
  return " tool=\"" + xml_escaped(suite.tool) + '"' +
         (suite.copy.empty() ? "" : " copy=\"" + xml_escaped(suite.copy) + '"');
}

std::string counts_text(const Totals& totals, bool with_skipped) {
  std::string text;
  for (std::size_t i = 0; i < kCounts.size(); ++i) {
    if (i == kSkipped && !with_skipped) continue;
    text += ' ' + std::string(kCounts[i]) + "=\"" + std::to_string(totals.counts[i]) + '"';
  }
  return text + " time=\"" + seconds_text(totals.seconds) + '"';
}

}  // namespace

std::string xml_escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    // char may be signed. Compared directly, the bytes of a UTF-8 sequence would be negative, thus
    // below 0x20, and each would become '?'. The control characters replaced below are those that
    // XML 1.0 does not allow at all.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') ? '?' : c;
    }
  }
  return escaped;
}

std::string xml_unescaped(std::string_view value) {
  constexpr std::array<std::pair<std::string_view, char>, 5> kNamed = {
      {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
  std::string text;
  // One pass from left to right, with no second look at what was produced: "&amp;lt;" gives
  // "&lt;", not "<".
  for (std::size_t i = 0; i < value.size();) {
    bool replaced = false;
    if (value[i] == '&') {
      for (const auto& [entity, c] : kNamed) {
        if (value.substr(i).starts_with(entity)) {
          text += c;
          i += entity.size();
          replaced = true;
          break;
        }
      }
      const std::size_t end = value.find(';', i);
      if (!replaced && value.substr(i).starts_with("&#") && end != std::string_view::npos) {
        const bool hex = value.substr(i).starts_with("&#x");
        // The digits lie between the prefix and the ';'. For "&#x0A;" that is "0A", read in base
        // 16 as 10, a line feed. A code of 0x80 or more is left in the text as it was written.
        const std::string digits(value.substr(i + (hex ? 3 : 2), end - i - (hex ? 3 : 2)));
        const unsigned long code = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
        if (code < 0x80) {  // GoogleTest refers to control characters only
          text += static_cast<char>(code);
          i = end + 1;
          replaced = true;
        }
      }
    }
    if (!replaced) text += value[i++];
  }
  return text;
}

std::optional<std::string> merge_scenario_reports(std::span<const std::string_view> sets,
                                                  std::span<const ScenarioReport> scenarios,
                                                  std::string_view tool, std::string& problem) {
  std::vector<ReportSuite> suites;
  // Suites without builds, so that the other overload puts the tool on the root element.
  for (const std::string_view set : sets)
    suites.push_back({set, {}, {}});
  return merge_scenario_reports(suites, scenarios, tool, problem);
}

std::optional<std::string> merge_scenario_reports(std::span<const ReportSuite> report_suites,
                                                  std::span<const ScenarioReport> scenarios,
                                                  std::string_view tool, std::string& problem) {
  Totals all;
  std::string timestamp;
  std::string tool_attribute;
  std::string copy_attribute;
  std::string suites;
  bool suites_name_builds = false;
  for (const ReportSuite& suite : report_suites) {
    const std::string_view set = suite.name;
    suites_name_builds = suites_name_builds || !suite.tool.empty();
    Totals totals;
    std::string cases;
    std::string set_timestamp;
    for (const ScenarioReport& scenario : scenarios) {
      // Cases keep the order of `scenarios` within their suite, and a suite with no match is still
      // written, with zero counts.
      if (scenario.set != set) continue;
      std::optional<Case> c = scenario.xml.empty() ? std::optional(made_case(scenario))
                                                   : case_from_report(scenario.xml);
      // One unreadable report fails the whole merge; no partial report is returned.
      if (!c) {
        problem = "the report of " + std::string(set) + "." + std::string(scenario.name) +
                  " is no GoogleTest XML report of one scenario";
        return std::nullopt;
      }
      totals.add(c->totals);
      // In a suite that names its builds, the class name from the report gives way to the suite's
      // name, so that the case agrees with the suite it stands in.
      cases += suite.tool.empty() ? c->xml : with_classname(c->xml, set);
      // Here and for the two attributes below, the first value that is not empty wins. Made-up
      // cases carry none and are passed over.
      if (set_timestamp.empty()) set_timestamp = c->timestamp;
      if (tool_attribute.empty()) tool_attribute = c->tool;
      if (copy_attribute.empty()) copy_attribute = c->copy;
    }
    if (timestamp.empty()) timestamp = set_timestamp;
    // The time is a sum too, so with scenarios running side by side it can exceed the time that
    // really passed.
    all.add(totals);
    suites += "  <testsuite name=\"" + xml_escaped(set) + '"' + counts_text(totals, true) +
              (set_timestamp.empty() ? "" : " timestamp=\"" + set_timestamp + '"') +
              builds_text(suite) + ">\n" + cases + "  </testsuite>\n";
  }
  // The parameter is raw text and is escaped here. A value from a report is escaped already; doing
  // it again would turn "&amp;" into "&amp;amp;".
  if (tool_attribute.empty()) tool_attribute = xml_escaped(tool);
  // As soon as one suite names its builds, the root names none, since a single tool could not
  // describe them all.
  const std::string root_tool =
      suites_name_builds ? ""
                         : " tool=\"" + tool_attribute + '"' +
                               (copy_attribute.empty() ? "" : " copy=\"" + copy_attribute + '"');
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + counts_text(all, false) +
         (timestamp.empty() ? "" : " timestamp=\"" + timestamp + '"') + root_tool +
         " name=\"AllTests\">\n" + suites + "</testsuites>\n";
}

}  // namespace check_command
