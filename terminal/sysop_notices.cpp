// Start-up notices for the sysop, beside the log and under the title screen.
#include "terminal/sysop_notices.h"

#include <cstddef>
#include <string>
#include <vector>

#include "driver/machine.h"
#include "driver/screen_writer.h"
#include "session/session_state.h"

namespace {

// The title screen's prompt is on row 19; rows 21 to 23 are free until the caller answers it.
constexpr int kFirstNoticeRow = 21;
constexpr std::size_t kNoticeRows = 3;
constexpr std::size_t kColumns = 80;
constexpr int kNoticeAttribute = 14;  // yellow on black, as the door's other notices
constexpr int kBlankAttribute = 7;  // the cleared window's

std::string CutToRow(const std::string& text) { return text.substr(0, kColumns); }

}  // namespace

void TellNotice(const std::string& notice) {
  TellSysop(notice, SysopNews::Notice);
  Session.StartNotices.push_back(notice);
}

void ShowNoticesUnderTitle() {
  std::vector<std::string> rows = Session.StartNotices;
  if (rows.size() > kNoticeRows) {
    const std::size_t more = rows.size() - (kNoticeRows - 1);
    rows.resize(kNoticeRows - 1);
    rows.push_back("and " + std::to_string(more) + " more: see stderr or journalctl -t triwaves");
  }
  int row = kFirstNoticeRow;
  for (const std::string& text : rows) WriteAt(row++, 1, CutToRow(text), kNoticeAttribute);
  Session.NoticesOnScreen = !rows.empty();
}

void WipeNoticesUnderTitle() {
  if (!Session.NoticesOnScreen) return;
  Session.NoticesOnScreen = false;
  for (std::size_t i = 0; i < kNoticeRows; ++i) {
    WriteAt(kFirstNoticeRow + static_cast<int>(i), 1, std::string(kColumns, ' '), kBlankAttribute);
  }
}
