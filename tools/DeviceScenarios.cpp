/*
 * Holds a fixed table of named misbehaviours for the simulated device, each pairing a name and a
 * description with a function that sets a few DeviceSettings fields. deviceScenarios hands the
 * table out in declaration order, and applyDeviceScenario finds one by name and applies it to
 * settings the caller already holds. Applying only assigns the fields a scenario names, so several
 * can be applied to the same settings in turn; where two touch the same field, the later one wins.
 */
#include "DeviceScenarios.h"

#include <array>

namespace {

using std::chrono::milliseconds;

// Each apply function captures nothing, so the table can be constexpr. Page numbers count from 0
// in arrival order, so page 3 is the fourth page received.
constexpr std::array kScenarios = {
    DeviceScenario{"wrong-checksum", "page 3 is answered with a wrong checksum",
                   [](DeviceSettings& s) { s.wrongChecksumAtPage = 3; }},
    DeviceScenario{"silence", "pages from 3 on are not answered", [](DeviceSettings& s) { s.silentFromPage = 3; }},
    DeviceScenario{"split-ack", "every acknowledgement goes out one byte at a time, 20 ms apart",
                   [](DeviceSettings& s) { s.ackByteGap = milliseconds(20); }},
    DeviceScenario{"cut-acks",
                   "every acknowledgement in two pieces 1 ms apart, the final one after its checksum",
                   [](DeviceSettings& s) { s.ackCutGap = milliseconds(1); }},
    DeviceScenario{"cut-acks-random", "about one acknowledgement in four cut at a random point, 1 ms apart",
                   [](DeviceSettings& s) {
                     // The random cuts depend on ackCutGap being set; ackCutAtRandom alone changes
                     // nothing.
                     s.ackCutGap = milliseconds(1);
                     s.ackCutAtRandom = true;
                   }},
    DeviceScenario{"low-byte-first", "the checksum's low byte goes first", [](DeviceSettings& s) { s.lowByteFirst = true; }},
    DeviceScenario{"early-final", "page 3 gets the final acknowledgement", [](DeviceSettings& s) { s.finalAckAfterPage = 3; }},
    DeviceScenario{"no-final", "the last page gets the bare checksum", [](DeviceSettings& s) { s.noFinalAck = true; }},
    DeviceScenario{"garbage", "\"\\r\\n?\" follows the identification reply 50 ms later",
                   [](DeviceSettings& s) { s.garbageAfterIdentification = "\r\n?"; }},
    DeviceScenario{"split-identification", "the identification reply comes in two parts, 200 ms apart",
                   [](DeviceSettings& s) { s.identificationChunkGap = milliseconds(200); }},
    DeviceScenario{"identification-tail",
                   "the reply's maker word and space come first, designation and version 200 ms later",
                   [](DeviceSettings& s) {
                     // A split at 12 falls right after the 11-letter default maker word and its
                     // following space.
                     s.identificationChunkGap = milliseconds(200);
                     s.identificationSplitAt = 12;
                   }},
    DeviceScenario{"uart-pieces", "the identification reply in 8-byte pieces 2 ms apart, as a UART's FIFO passes it on",
                   [](DeviceSettings& s) {
                     // With equal pieces, the reply is cut every 8 bytes, each piece 2 ms after
                     // the one before.
                     s.identificationChunkGap = milliseconds(2);
                     s.identificationSplitAt = 8;
                     s.identificationInEqualPieces = true;
                   }},
    DeviceScenario{"wrong-maker", "the reply begins with TARVENMOLYX", [](DeviceSettings& s) { s.makerWord = "TARVENMOLYX"; }},
    DeviceScenario{"no-answer", "\"VERS\" is never answered", [](DeviceSettings& s) { s.noAnswerToVers = true; }},
    DeviceScenario{"paced", "both directions at 38462 bit/s", [](DeviceSettings& s) { s.paceAtLineRate = true; }},
    DeviceScenario{"adapter-ticks", "replies passed on at 1-ms ticks, cut where a tick falls (an FTDI bridge at 1 ms)",
                   [](DeviceSettings& s) { s.deliveryTick = milliseconds(1); }},
    DeviceScenario{"slow-ack", "every acknowledgement comes 200 ms late", [](DeviceSettings& s) { s.ackDelay = milliseconds(200); }},
    DeviceScenario{"hang-up", "the line is closed once page 3 has arrived", [](DeviceSettings& s) { s.hangUpAtPage = 3; }},
    DeviceScenario{"stuck-line", "the line stops taking the tool's bytes once page 3 has arrived",
                   [](DeviceSettings& s) { s.stopLineAfterPage = 3; }},
    DeviceScenario{"stuck-before-pusk",
                   "page 3 gets the final acknowledgement, but the line stops taking the tool's bytes as the page "
                   "arrives: \"PUSK\" cannot go out",
                   [](DeviceSettings& s) {
                     // Both settings name the same page, so the final acknowledgement for page 3
                     // reaches the tool while the tool's own reply, "PUSK", is held on the line.
                     s.finalAckAfterPage = 3;
                     s.stopLineAfterPage = 3;
                   }},
};

}  // namespace

// The span views the static table, so it remains valid for the life of the program.
std::span<const DeviceScenario> deviceScenarios() { return kScenarios; }

// Searches the table linearly and applies only the first scenario with this name; on no match it
// returns false and leaves the settings as they were.
bool applyDeviceScenario(std::string_view name, DeviceSettings& settings) {
  for (const DeviceScenario& scenario : kScenarios) {
    if (scenario.name != name) continue;
    scenario.apply(settings);
    return true;
  }
  return false;
}
