/*
 * Reads the record file, notes on `err` each line that holds no record, then either checks the
 * chain of records or prints the records that pass the filters. The printed records can be cut to
 * the newest N and shown as a table, CSV or JSON Lines. The table, the CSV and the filters all
 * read fields through `fieldText`, so a field shows and compares the same way everywhere. The
 * table and the CSV share `kColumns` for their first columns.
 */
#include "History.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "RecordPlace.h"
#include "RecordReading.h"

namespace {

using Json = nlohmann::ordered_json;

// The columns of the table and of the CSV: heading and the record's field.
struct Column {
  const char* heading;
  const char* field;
};
constexpr Column kColumns[] = {
    {"start (UTC)", "start"},       {"port", "port"},
    {"designation", "designationBefore"}, {"version before", "versionBefore"},
    {"version written", "versionWritten"}, {"result", "result"},
    {"pages", "pagesAcknowledged"}, {"reason", "reason"},
};
// The CSV has every field of the record, also those the table leaves out.
constexpr Column kCsvOnly[] = {
    {"end (UTC)", "end"}, {"duration (ms)", "durationMs"}, {"source", "source"}, {"host", "host"},
    {"user", "user"}, {"tool version", "toolVersion"}, {"pages in all", "pagesTotal"},
    {"image SHA-256", "imageSha256"},
};

// A missing or null field gives empty text and a string gives its bare content. Any other value is
// dumped compactly with bad UTF-8 replaced, e.g. 12 becomes "12" and true becomes "true".
std::string fieldText(const Json& record, std::string_view field) {
  const auto found = record.find(field);
  if (found == record.end() || found->is_null()) return {};
  if (found->is_string()) return found->get<std::string>();
  return found->dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string adapterText(const Json& record, const char* field) {
  const auto adapter = record.find("adapter");
  // Records with no `adapter` object give empty cells for all four adapter columns.
  if (adapter == record.end() || !adapter->is_object()) return {};
  return fieldText(*adapter, field);
}

std::string folded(std::string_view text) {
  std::string lower(text);
  // Only A–Z are lowered; every other byte, including each byte of a UTF-8 sequence, is kept as it
  // is.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return lower;
}

bool passes(const HistoryOptions& options, const Json& record) {
  const std::pair<const std::string*, const char*> filters[] = {
      {&options.port, "port"}, {&options.designation, "designationBefore"}, {&options.result, "result"}};
  for (const auto& [wanted, field] : filters)
    if (!wanted->empty() && folded(fieldText(record, field)) != folded(*wanted)) return false;
  return true;
}

// Characters on screen: UTF-8 lead bytes only.
std::size_t shownWidth(std::string_view text) {
  // Continuation bytes (10xxxxxx) are not counted, so the four-letter Cyrillic word "Порт", eight
  // bytes long, counts as 4.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void printTable(const std::vector<const Json*>& records, std::ostream& out) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> heading;
  for (const Column& column : kColumns) heading.emplace_back(column.heading);
  rows.push_back(heading);
  for (const Json* record : records) {
    std::vector<std::string> row;
    for (const Column& column : kColumns) row.push_back(fieldText(*record, column.field));
    rows.push_back(std::move(row));
  }
  // Every row has exactly one cell per entry of `kColumns`, so `widths` covers each index used
  // below.
  std::vector<std::size_t> widths(std::size(kColumns), 0);
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], shownWidth(row[i]));
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // The last cell gets no trailing padding; the others are padded to the column's width plus
      // two spaces. With a width of 6, "COM3" is followed by 4 spaces.
      if (i + 1 < row.size()) line += std::string(widths[i] - shownWidth(row[i]) + 2, ' ');
    }
    out << line << '\n';
  }
}

std::string csvField(const std::string& text) {
  // Only a comma, a quote, CR or LF forces quoting. Inside the quotes each quote is doubled, so
  // a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

void printCsv(const std::vector<const Json*>& records, std::ostream& out) {
  // The byte-order mark makes Excel read the file as UTF-8, so Cyrillic stays readable.
  out << "\xEF\xBB\xBF";
  std::vector<std::string> heading;
  for (const Column& column : kColumns) heading.emplace_back(column.heading);
  for (const Column& column : kCsvOnly) heading.emplace_back(column.heading);
  // These two arrays must stay in the same order, as the headings are appended in that order and
  // each row's cells follow `adapterFields`.
  const char* adapterFields[] = {"usbId", "maker", "serialNumber", "usbPath"};
  const char* adapterHeadings[] = {"adapter USB id", "adapter maker", "adapter serial number", "adapter USB path"};
  heading.insert(heading.end(), std::begin(adapterHeadings), std::end(adapterHeadings));
  const auto writeRow = [&out](const std::vector<std::string>& row) {
    for (std::size_t i = 0; i < row.size(); ++i) out << (i ? "," : "") << csvField(row[i]);
    out << "\r\n";
  };
  writeRow(heading);
  for (const Json* record : records) {
    std::vector<std::string> row;
    for (const Column& column : kColumns) row.push_back(fieldText(*record, column.field));
    for (const Column& column : kCsvOnly) row.push_back(fieldText(*record, column.field));
    for (const char* field : adapterFields) row.push_back(adapterText(*record, field));
    writeRow(row);
  }
}

int check(const RecordFileRead& read, std::ostream& out) {
  const ChainVerdict verdict = checkChain(read);
  if (verdict.intact) {
    out << "intact: " << verdict.records << (verdict.records == 1 ? " record" : " records");
    if (!verdict.skippedLines.empty())
      out << " (" << verdict.skippedLines.size() << " line(s) that are no record skipped)";
    out << '\n';
    return 0;
  }
  out << "line " << verdict.brokenLine << " does not follow from ";
  // A `lineBefore` of 0 means the broken line is the first record in the file.
  if (verdict.lineBefore == 0)
    out << "the start of the file";
  else
    out << "line " << verdict.lineBefore;
  out << ": a record before it was edited or deleted, or it was inserted\n";
  return 1;
}

}  // namespace

int runHistory(const HistoryOptions& options, std::ostream& out, std::ostream& err) {
  const std::filesystem::path file = options.file.empty() ? defaultRecordFile() : options.file;
  const RecordFileRead read = readRecordFile(file);
  if (!read.opened) {
    std::error_code error;
    // A missing file only means nothing has been recorded yet, so it returns 0. A file that exists
    // but cannot be opened returns 2; the problem is printed in both cases.
    const bool absent = !std::filesystem::exists(file, error);
    err << "tarvenmolix-bootloader: " << read.problem << '\n';
    if (!absent) return 2;
    if (options.check) out << "intact: 0 records\n";
    return 0;
  }
  for (const RecordLineRead& line : read.lines) {
    if (line.record) continue;
    // Only the last line, when the file ends without a line end, is reported as cut short.
    const bool cutShort = read.lastLineUnended && &line == &read.lines.back();
    err << file.string() << ":" << line.number
        << (cutShort ? ": a line cut short at the end (a crash, or a record being written), skipped\n"
                     : ": not a record, skipped\n");
  }
  // The check runs on every line before filtering, so `--port`, `--last` and the rest do not
  // change its verdict.
  if (options.check) return check(read, out);

  std::vector<const Json*> records;
  for (const RecordLineRead& line : read.lines)
    if (line.record && passes(options, *line.record)) records.push_back(&*line.record);
  // This keeps the newest N records. With 10 records and `--last 3`, the first 7 are erased; with
  // N of 10 or more, nothing is erased.
  if (options.last && *options.last < records.size())
    records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(*options.last));

  switch (options.format) {
    case HistoryOptions::Format::Table: printTable(records, out); break;
    case HistoryOptions::Format::Csv: printCsv(records, out); break;
    case HistoryOptions::Format::Json:
      for (const Json* record : records) out << record->dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
      break;
  }
  return 0;
}
