/*
 * Converts one packet archive from start to end: it unpacks into a working directory, settles the
 * packet's kind, provides the .INF that replies need, runs the kind's mode and packs what came
 * out. Convert is that sequence, and its helpers end it through FailConvert, which does not
 * return. RunConvertForm parses the arguments and turns whatever Convert throws into a message and
 * an exit code. The output directory gets its archive only after the conversion has succeeded, and
 * the board's .INF is kept only after that archive is written.
 */
#include "convert/run_convert_form.h"

#include <algorithm>
#include <new>
#include <optional>

#include "convert/archive_format_names.h"
#include "convert/convert_console.h"
#include "convert/convert_failure.h"
#include "convert/convert_options.h"
#include "convert/convert_report.h"
#include "convert/extract_members.h"
#include "convert/inf_store.h"
#include "convert/output_archive.h"
#include "convert/output_summary.h"
#include "convert/packet_kind.h"
#include "formats/inf_file.h"
#include "host/archive_reader.h"
#include "host/file.h"
#include "host/file_moves.h"
#include "host/signals.h"
#include "run/calendar.h"
#include "files/dos_files.h"
#include "run/program_end.h"
#include "run/text.h"
#include "run/version.h"
#include "shell/read_configuration.h"

namespace corvane {
namespace {

// "in/a.qwk" gives "in", "/a.qwk" gives "/" and a bare "a.qwk" gives ".".
std::string DirectoryOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FilesText(std::size_t count) {
  return NumberToText(static_cast<std::int64_t>(count)) + (count == 1 ? " file" : " files");
}

// Works on its own copy, since UpperCase changes the string it is given.
std::string Upper(std::string text) {
  UpperCase(text);
  return text;
}

// upper must already be in upper case. The result is the name as the list spells it, which is the
// spelling needed to open the file where case matters; the first match wins.
std::optional<std::string> FindName(const std::vector<std::string>& names, const std::string& upper) {
  for (const std::string& name : names)
    if (Upper(name) == upper) return name;
  return std::nullopt;
}

// Best effort: a file that cannot be opened or read gives an empty string, and a short file gives
// fewer than count bytes.
std::string ReadFirstBytes(Host& host, const std::string& path, std::size_t count) {
  File file;
  if (File::Open(host, path, OpenMode(Access::kRead), &file) != kDosOk) return {};
  std::string bytes(count, '\0');
  std::size_t got = 0;
  if (file.Read(bytes.data(), count, &got) != kDosOk) got = 0;
  bytes.resize(got);
  return bytes;
}

// Does not return null. The first 32 bytes are looked at only after the reader has refused the
// file, to name a known format in the message instead of the reader's own error.
std::unique_ptr<ArchiveReader> OpenArchive(Host& host, const std::string& path) {
  std::string error;
  std::unique_ptr<ArchiveReader> reader = ArchiveReader::Open(host, path, &error);
  if (reader) return reader;
  if (auto format = UnreadableFormatName(ReadFirstBytes(host, path, 32)))
    FailConvert(path + " is an " + *format +
                " archive, a format this program cannot read; unpack it with an " + *format +
                " unpacker and convert the files with corvane BBS_ID MODE");
  FailConvert("cannot read " + path + " as an archive: " + error);
}

// For an input that is not a regular file: what is there instead, or missing for nothing.
std::string NotRegularReason(Host& host, const std::string& path, const char* missing) {
  return PathExists(host, path) ? std::string(RefusalReason(kRefusedNotRegular)) : missing;
}

// The copy the classic form keeps beside the configuration it reads (the first of its
// places that is there), for boards whose mail packets went through that form.
std::optional<KeptInf> ClassicKeptInf(Host& host, const std::string& bbs_id) {
  for (const std::string& place : ConfigurationPlaces(host, host.ProgramPath())) {
    // The first configuration that is a regular file ends the search, whether or not an .INF lies
    // beside it; later places are not tried.
    if (RegularFileSize(host, place) < 0) continue;
    std::string home = DirOf(place);
    EnsureTrailingSeparator(home);
    return ReadKeptInf(host, home + bbs_id + ".INF");
  }
  return std::nullopt;
}

void WriteInf(Host& host, const std::string& path, const std::string& bytes) {
  File file;
  std::size_t written = 0;
  bool ok = File::Create(host, path, &file) == kDosOk;
  ok = ok && file.Write(bytes.data(), bytes.size(), &written) == kDosOk && written == bytes.size();
  // Close comes first in the expression so that it runs even after a failed write, and its own
  // failure counts too, as a write error may show up only there.
  if (file.is_open()) ok = file.Close() == kDosOk && ok;
  if (!ok) FailConvert("cannot write " + path);
}

// The .INF for a reply conversion, copied to inf_copy_path; returns where it came from:
// --inf, else the store's copy, else the classic form's (the newer of the two when both
// are the same user's).
std::optional<std::string> ProvideInf(Host& host, const ConvertOptions& options, const std::string& bbs_id,
                                      const std::string& inf_copy_path) {
  if (!options.inf_file.empty()) {
    // A file named with --inf has to be usable: a failure here ends the run and does not fall back
    // on the kept copies.
    if (RegularFileSize(host, options.inf_file) < 0)
      FailConvert("--inf " + options.inf_file + ": " + NotRegularReason(host, options.inf_file, "no such file"));
    std::string error;
    if (!CopyFileAtomically(host, options.inf_file, inf_copy_path, &error))
      FailConvert("cannot read " + options.inf_file + ": " + error);
    return options.inf_file;
  }
  std::optional<KeptInf> stored;
  // Either copy may be absent, the store's also because KeptInfPath gives no path; with neither,
  // the caller gets nullopt and decides whether the replies can do without.
  if (std::optional<std::string> path = KeptInfPath(host, bbs_id)) stored = ReadKeptInf(host, *path);
  std::optional<KeptInf> kept = ChooseKeptInf(std::move(stored), ClassicKeptInf(host, bbs_id));
  if (!kept) return std::nullopt;
  WriteInf(host, inf_copy_path, kept->bytes);
  return kept->path;
}

// An .INF header with no names and no areas.
void WriteBlankInf(Host& host, const std::string& path) { WriteInf(host, path, std::string(inf::kHeaderSize, '\0')); }

// BBSID.<day><n>: the two letters of today's weekday (SU to SA) and the lowest digit whose
// name is free in the output directory, as Blue Wave doors name the day's packets.
std::string BlueWavePacketName(Host& host, const std::string& output_dir, const std::string& bbs_id) {
  static constexpr const char* kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  // The hour 12 is dropped again by the division, which leaves whole days since 1970.
  const CalendarFields today = host.Now();
  // 1970-01-01 was a Thursday.
  const std::int64_t days = DateToUnix({today.year, today.month, today.day, 12, 0, 0}, 0) / 86400;
  // Day 0 gives (0 + 11) % 7 = 4, TH; day 3, the first Sunday, gives 14 % 7 = 0, SU.
  const std::string base = bbs_id + "." + kDays[(days % 7 + 11) % 7];
  // With MYBBS.SU0 already there on a Sunday, the packet becomes MYBBS.SU1.
  for (char digit = '0'; digit <= '9'; ++digit) {
    const std::string name = base + digit;
    if (!host.FindEntry(output_dir + "/" + name)) return name;
  }
  FailConvert("every name from " + base + "0 to " + base + "9 is taken in " + output_dir);
}

// An archive whose name (or the door's --expect) says one kind and that holds another is
// refused before anything is converted: an upload named .NEW must not pass for a mail
// packet and replace the board's kept .INF.
void RefuseUnexpectedKind(const std::string& archive, const std::string& expect, PacketKind found) {
  const std::string holds = ", but it holds " + DescribePacketKind(found) + "; refused";
  // A word FindExpectation knows settles the question alone: the archive's own name is then not
  // looked at.
  if (const Expectation* expected = FindExpectation(expect)) {
    if (std::ranges::find(expected->kinds, found) == expected->kinds.end())
      FailConvert(archive + ": --expect " + std::string(expected->word) + " asks for " +
                  std::string(expected->described) + holds);
    return;
  }
  const std::optional<PacketKind> named = KindNamedBy(archive);
  // A name that says nothing, such as UPLOAD.ZIP, is accepted with whichever kind was found.
  if (named && *named != found)
    FailConvert(archive + ": its name says " + DescribePacketKind(*named) + holds);
}

// How a conversion ended, in one shape for a return and for a throw, so that Convert can report
// its notices before it looks at the exit code. The trailer is empty on success.
struct ConversionEnd {
  int exit_code = kExitSuccess;
  std::string trailer;
  ModeResult result = {};  // of a conversion that returned
};

// The run-time failure end for a failure that arrives as a C++ exception, located here.
ConversionEnd FailureEnd(int failure_number, const char* file = __builtin_FILE(),
                         int line = __builtin_LINE()) {
  // file and line come from default arguments, which are evaluated at the call, so they name the
  // catch clause that called and not this function.
  const ProgramEnd end = RuntimeFailureEnd(failure_number, file, line);
  return {end.exit_code, end.trailer, {}};
}

// Each conversion gets a fresh Runtime. What the mode throws is caught here and not left to
// RunConvertForm, so that Convert still gets to print the notices gathered in console. ProgramEnd
// already carries its exit code and trailer; the other exceptions are given the matching run-time
// failure number.
ConversionEnd RunConversion(Host& host, PacketKind kind, const Locations& locations,
                            ConvertConsole& console) {
  Runtime rt{host, console, {}};
  InitDosFiles(rt);
  try {
    return {kExitSuccess, {}, ModeForPacket(kind).entry(rt, locations)};
  } catch (const ProgramEnd& end) {
    return {end.exit_code, end.trailer, {}};
  } catch (const std::bad_alloc&) {
    return FailureEnd(kRuntimeHeapExhausted);
  } catch (...) {
    return FailureEnd(kRuntimeUnhandledException);
  }
}

int Convert(Host& host, const ConvertOptions& options, ConvertReport& report) {
  const std::string& archive = options.archive;
  // The size doubles as the check for a regular file (negative if it is not one) and as the total
  // of the unpacking step.
  const long long archive_size = RegularFileSize(host, archive);
  if (archive_size < 0) FailConvert(archive + ": " + NotRegularReason(host, archive, "no such file (or not a regular file)"));
  std::string output_dir = options.output_dir.empty() ? DirectoryOfPath(archive) : options.output_dir;
  while (output_dir.size() > 1 && output_dir.back() == '/') output_dir.pop_back();
  // Checked before unpacking, so a wrong -o costs no work. Trailing slashes are gone by now,
  // except that of "/" itself.
  if (!IsDirectory(host, output_dir))
    FailConvert("-o " + output_dir + (PathExists(host, output_dir) ? ": not a directory" : ": no such directory"));

  std::unique_ptr<ArchiveReader> reader = OpenArchive(report.work_host(), archive);
  // An empty TMPDIR counts as unset.
  std::string tmp = host.GetEnvironment("TMPDIR").value_or("");
  if (tmp.empty()) tmp = "/tmp";
  std::string error;
  // scratch has to live to the end of Convert: packing and KeepInf still read files from its
  // directories.
  std::unique_ptr<WorkingDirectory> scratch = host.MakeWorkingDirectory(tmp, &error);
  if (!scratch) FailConvert("cannot make a working directory in " + tmp + ": " + error);
  const std::string packet_dir = scratch->path() + "/packet";
  // The .INF provided for replies goes into a directory of its own, so the listing of packet_dir
  // after the conversion does not pick it up for the output archive.
  const std::string home_dir = scratch->path() + "/home";
  if (!MakePrivateDirectories(host, packet_dir, &error) || !MakePrivateDirectories(host, home_dir, &error))
    FailConvert("cannot make a working directory in " + tmp + ": " + error);

  report.Step("Unpacking " + archive + "...", "Unpacking", static_cast<std::uint64_t>(archive_size));
  const ExtractedMembers members = ExtractMembers(
      host, *reader, archive, static_cast<std::uint64_t>(archive_size), packet_dir,
      [&report](const std::string& text) { report.Warn(text); }, EndOnSignal);
  report.EndStep();
  // Taken before the reader is let go, as the messages below still name the format.
  const std::string format = reader->FormatName();
  reader.reset();
  std::string why;
  std::optional<DetectedPacket> packet = DetectPacketKind(members.names, &why);
  if (!packet) FailConvert(archive + " (" + format + "): " + why);
  RefuseUnexpectedKind(archive, options.expect, packet->kind);
  if (packet->kind == PacketKind::kQwkMail) {
    // MYBBS.QWK is the mail packet of MYBBS.
    packet->bbs_id = NameOf(archive);
    UpperCase(packet->bbs_id);
    // These ids would clash with the packet's own members: with MESSAGES, the filter on the
    // outputs below would take the QWK file MESSAGES.DAT for the Blue Wave packet's .DAT.
    if (packet->bbs_id.empty() || packet->bbs_id == "MESSAGES" || packet->bbs_id == "CONTROL")
      FailConvert(archive + ": a QWK mail packet is named by its board's id (MYBBS.QWK); rename it");
  }
  report.Line("Found " + DescribePacketKind(packet->kind) + " of " + packet->bbs_id + " in " + archive +
              " (" + format + ", " + FilesText(members.names.size()) + ", " + NumberToText(static_cast<std::int64_t>(members.bytes)) + " bytes)");

  Locations locations;
  // The conversion reads and writes in the one directory, so its results end up among the unpacked
  // members. The paths end in a slash because file names are appended to them directly.
  locations.packet_dir = packet_dir + "/";
  locations.reply_dir = packet_dir + "/";
  locations.home_dir = home_dir + "/";
  locations.bbs_id = packet->bbs_id;
  locations.inf_copy_path = locations.home_dir + packet->bbs_id + ".INF";
  locations.output.extended = !options.classic;
  locations.output.utf8 = options.utf8;
  locations.output.loss_report = options.loss_report;
  // The conversion would name the member it cannot open; the user knows the archive.
  if (packet->kind == PacketKind::kBlueWaveMail && !FindName(members.names, packet->bbs_id + ".INF"))
    FailConvert(archive + " holds no " + packet->bbs_id + ".INF, which a Blue Wave mail packet needs "
                "(the board's names and areas)");
  // Only the two reply kinds come here; a Blue Wave mail packet brings its .INF. Without one, QWK
  // replies go on with a blank header and a warning, and Blue Wave replies go on only if the
  // archive holds a .UPI.
  if (packet->kind != PacketKind::kBlueWaveMail && packet->kind != PacketKind::kQwkMail) {
    std::optional<std::string> inf = ProvideInf(host, options, packet->bbs_id, locations.inf_copy_path);
    if (inf) {
      report.Line("Using " + *inf);
    } else if (packet->kind == PacketKind::kQwkReplies) {
      // The replies still convert: the conference numbers stand in for the echo tags, and
      // the .UPL carries no user names.
      WriteBlankInf(host, locations.inf_copy_path);
      report.Warn("no " + packet->bbs_id + ".INF (convert the board's mail packet first, or give --inf FILE): "
                  "areas are named by their conference numbers");
    } else if (!FindName(members.names, packet->bbs_id + ".UPI")) {
      FailConvert(archive + ": the replies' " + packet->bbs_id + ".UPL names their areas by echo tag, and no " +
                  packet->bbs_id + ".INF is kept to find their conferences: convert the board's mail "
                  "packet first, or give --inf FILE");
    }
  }

  report.Step("Converting " + DescribePacketKind(packet->kind) + " of " + packet->bbs_id + "...", "Converting",
              members.bytes);
  ConvertConsole console;
  const ConversionEnd end = RunConversion(report.work_host(), packet->kind, locations, console);
  // The step ends before any notice is printed, so the messages come after its bar.
  report.EndStep();
  // A copy, because the path is cut out of it: ".../packet/MYBBS.UPL" becomes "MYBBS.UPL". The
  // same notices are warnings after a success and failures otherwise.
  for (std::string notice : console.notices()) {
    // The working directory is gone by the time anyone reads this: name the files alone.
    for (std::size_t at; (at = notice.find(locations.packet_dir)) != std::string::npos;)
      notice.erase(at, locations.packet_dir.size());
    if (end.exit_code == kExitSuccess)
      report.Warn(notice);
    else
      report.Fail(notice);
  }
  if (!end.trailer.empty()) report.Fail(end.trailer);
  if (end.exit_code != kExitSuccess) {
    report.Fail("nothing written; " + archive + " is unchanged");
    return end.exit_code;
  }

  // Whatever the conversion left in the directory, including unpacked members that are still
  // there; the two filters below remove what must not go into a mail packet.
  std::vector<std::string> outputs = ListRegularFiles(host, packet_dir);
  if (packet->kind == PacketKind::kBlueWaveMail) {
    // A QWK reader takes a packet holding an .INF for Blue Wave.
    std::erase_if(outputs, [&](const std::string& name) { return Upper(name) == packet->bbs_id + ".INF"; });
  }
  if (packet->kind == PacketKind::kQwkMail) {
    // The Blue Wave packet alone: the QWK files it was made from stay behind.
    std::erase_if(outputs, [&](const std::string& name) {
      const std::string upper = Upper(name);
      for (const char* extension : {".INF", ".MIX", ".FTI", ".DAT"})
        if (upper == packet->bbs_id + extension) return false;
      return true;
    });
  }
  // A mode can return normally without having made a packet. The one file looked for here tells:
  // MESSAGES.DAT for Blue Wave mail, otherwise the id with the kind's extension, such as MYBBS.UPI
  // for QWK replies.
  const char* expected = packet->kind == PacketKind::kBlueWaveMail ? "MESSAGES.DAT"
                         : packet->kind == PacketKind::kQwkReplies ? ".UPI"
                         : packet->kind == PacketKind::kQwkMail    ? ".FTI"
                                                                   : ".MSG";
  const std::string expected_name = packet->kind == PacketKind::kBlueWaveMail ? expected : packet->bbs_id + expected;
  if (!FindName(outputs, expected_name))
    FailConvert(archive + ": nothing to convert (no replies); nothing written");

  // A signal that came during the conversion takes effect here, before an output name is chosen.
  EndOnSignal();
  // A Blue Wave mail packet gets a name that is still free. The other names are fixed by the id,
  // so an earlier archive may have the name already; it is then kept under another one, reported
  // below.
  const std::string output_name =
      packet->kind == PacketKind::kQwkMail ? BlueWavePacketName(host, output_dir, packet->bbs_id)
                                           : packet->bbs_id + OutputExtension(packet->kind);
  const std::string final_path = output_dir == "." ? output_name : output_dir + "/" + output_name;
  const OutputFigures figures{end.result.items,
                              static_cast<std::int64_t>(end.result.conferences.size())};
  std::uint64_t output_bytes = 0;
  // A file whose size cannot be had counts as 0; a negative size made unsigned would swell the
  // total beyond use.
  for (const std::string& name : outputs)
    output_bytes += static_cast<std::uint64_t>(std::max<long long>(RegularFileSize(host, packet_dir + "/" + name), 0));
  report.Step("Packing " + final_path + "...", "Packing", output_bytes);
  const WrittenArchive written =
      WriteOutputArchive(report.work_host(), packet_dir, outputs, output_dir, final_path, EndOnSignal);
  report.EndStep();
  if (!written.earlier_kept_as.empty())
    report.Line("Kept the earlier " + final_path + " as " + written.earlier_kept_as);
  report.Line("Wrote " + final_path + " (zip, " + FilesText(outputs.size()) + ")");

  if (packet->kind == PacketKind::kBlueWaveMail || packet->kind == PacketKind::kQwkMail) {
    std::string kept;
    // Freshly made .INF files are among outputs. For Blue Wave mail the .INF was taken out of
    // outputs above, so it is looked up among the members; both lie in packet_dir.
    const std::vector<std::string>& made = packet->kind == PacketKind::kQwkMail ? outputs : members.names;
    if (auto inf_name = FindName(made, packet->bbs_id + ".INF")) {
      // The archive is complete by now, so a failure to keep the .INF is only a warning and the
      // exit code stays 0.
      if (auto failure = KeepInf(host, packet_dir + "/" + *inf_name, packet->bbs_id, &kept, EndOnSignal))
        report.Warn("could not keep " + packet->bbs_id + ".INF for its reply archives: " + *failure);
      else
        report.Line("Kept " + kept + " for the board's reply archives");
    }
  }
  report.Summary(SummaryText(packet->kind, figures, final_path, written.size));
  return kExitSuccess;
}

}  // namespace

int RunConvertForm(Host& host, std::span<const std::string> args) {
  std::string error;
  // subspan(2) needs at least two arguments; with fewer, the options are parsed from an empty
  // list.
  const std::span<const std::string> rest = args.size() > 2 ? args.subspan(2) : std::span<const std::string>{};
  std::optional<ConvertOptions> options = ParseConvertOptions(rest, &error);
  if (!options) {
    host.WriteStandardError("corvane: " + error + "\n" + std::string(kConvertUsage));
    return kExitFailure;
  }
  if (options->help) {
    host.WriteStandardOutput(std::string(kConvertUsage));
    return kExitSuccess;
  }
  if (options->version) {
    host.WriteStandardOutput("corvane " + std::string(kVersion) + "\n");
    return kExitSuccess;
  }
  // Made outside the try block, so the handlers can still report through it.
  ConvertReport report(host, options->quiet);
  SignalGuard signals;
  try {
    return Convert(host, *options, report);
  } catch (const ConvertFailure& failure) {
    report.Fail(failure.message);
    return failure.exit_code;
  } catch (const ProgramEnd& end) {
    // A signal between steps.
    report.EndStep();
    // Only an interrupt from the keyboard is echoed as ^C; other ends pass on their exit code
    // without a message.
    if (end.exit_code == kExitCtrlBreak) host.WriteStandardError("^C\n");
    return end.exit_code;
  } catch (const std::bad_alloc&) {
    report.Fail("out of memory");
    return kRuntimeHeapExhausted;
  } catch (...) {
    const ConversionEnd end = FailureEnd(kRuntimeUnhandledException);
    report.Fail(end.trailer);
    return end.exit_code;
  }
}

}  // namespace corvane
