#include <sys/stat.h>

#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "Pellora/Updates/ArchiveInstallerTools.h"
#include "Pellora/Updates/CodeSignature.h"
#include "Pellora/Updates/ImageArchive.h"
#include "Pellora/Updates/ServerError.h"
#include "Pellora/Updates/SwapScript.h"
#include "Pellora/Updates/UpdateError.h"
#include "Pellora/Updates/UpdateInstaller.h"
#include "Pellora/Updates/UpdateProgress.h"
#include "TestHome.h"
#include "UpdateTestKit.h"

namespace pellora {
namespace {

using testing::testHome;
namespace fs = std::filesystem;

TEST(UpdateError, EveryCaseHasItsText) {
    const std::vector<std::pair<UpdateError, std::string>> cases{
        {UpdateError::wrongApp("not newer"), "The download isn't the expected update: not newer."},
        {UpdateError::cannotInstallHere("Move it."), "Move it."},
        {UpdateError::tool("couldn't copy the app"), "Something went wrong while installing: couldn't copy the app."},
        {UpdateError::badChecksum(), "The download is damaged (its checksum doesn't match). Try again later."},
        {UpdateError::noApp(), "The download doesn't contain the app."},
        {UpdateError::invalidSignature(), "The downloaded app's code signature is not valid."},
        {UpdateError::cannotVerifyPublisher(),
         "This copy of the app isn't signed with the developer certificate, so it can't verify that the update "
         "comes from the same publisher."},
        {UpdateError::publisherMismatch(), "The downloaded app was signed by a different publisher than this one."},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(error.description(), text);
    EXPECT_EQ(ServerError(404).description(), "The server answered with status 404.");
    EXPECT_EQ(ServerError(500, "x").code(), "x");
}

TEST(UpdateInstaller, Sha256ReadsTheWholeFileInChunks) {
    struct Case {
        std::string contents;
        std::string digest;
    };
    const std::vector<Case> cases{
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // One byte past the first 1 MiB chunk.
        {std::string(1048577, 'a'), "4a3f0c0c213adea174f9a3d4c13177315b588bdb2e9c1012d3d0bf0453ca0f6a"},
    };
    const fs::path file = testHome() / "image";
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.contents;
        EXPECT_EQ(UpdateInstaller::sha256(file), c.digest) << c.contents.size() << " bytes";
    }
    EXPECT_THROW(UpdateInstaller::sha256(testHome() / "missing"), std::system_error);
}

TEST(UpdateInstaller, RunReturnsTheExitStatus) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    const std::vector<Case> cases{
        {{"-c", "exit 0"}, 0},
        {{"-c", "echo to the null device; exit 3"}, 3},
        {{"-c", "kill -TERM $$"}, 143},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateInstaller::run("/bin/sh", c.arguments), c.status) << c.arguments[1];
    EXPECT_THROW(UpdateInstaller::run((testHome() / "no-such-tool").string(), {}), std::system_error);
}

TEST(SwapScript, MacOSTextIsExact) {
    const std::string expected =
        "#!/bin/bash\n"
        "PID=\"$1\"; SRC=\"$2\"; DEST=\"$3\"; TARGET=\"$4\"\n"
        "for _ in $(seq 1 150); do kill -0 \"$PID\" 2>/dev/null || break; sleep 0.2; done\n"
        "BACKUP=\"${DEST}.old\"\n"
        "OPEN=\"$DEST\"\n"
        "rm -rf \"$BACKUP\"\n"
        "if mv \"$DEST\" \"$BACKUP\"; then\n"
        "  if ditto \"$SRC\" \"$TARGET\"; then\n"
        "    rm -rf \"$BACKUP\" \"$SRC\"\n"
        "    OPEN=\"$TARGET\"\n"
        "  else\n"
        "    rm -rf \"$TARGET\"; mv \"$BACKUP\" \"$DEST\"\n"
        "  fi\n"
        "fi\n"
        "open \"$OPEN\"";
    EXPECT_EQ(SwapScript::forMacOS(), expected);
    EXPECT_EQ(SwapScript::forMacOS().size(), 366u);
    // The Linux twin defines `ditto` and `open`, then runs the same lines.
    const std::string forLinux = SwapScript::forLinux();
    EXPECT_TRUE(forLinux.starts_with("#!/bin/bash\n"));
    EXPECT_TRUE(forLinux.ends_with(expected.substr(12)));
}

TEST(UpdateInstaller, StartReplacementRefusesPlacesItCannotReplaceItself) {
    const ArchiveInstallerTools tools;
    const std::string moveFirst = "Move Tovrin to your Applications folder first, then update.";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/Volumes/Tovrin/Tovrin.app", moveFirst},
        {"/media/ann/USB/Tovrin.app", moveFirst},
        {"/run/media/ann/USB/Tovrin.app", moveFirst},
        {"/mnt/usb/Tovrin.app", moveFirst},
        {"/private/var/folders/xy/T/AppTranslocation/1A2B/d/Tovrin.app", moveFirst},
        {"/nonexistent-folder/Tovrin.app", "This app can't replace itself in /nonexistent-folder."},
    };
    for (const auto& [location, message] : cases) {
        const UpdateInstaller::Host host{tools, Bundle{location, "app.tovrin", "1.0"}, 1};
        try {
            UpdateInstaller::startReplacement(host, testHome() / "Tovrin.app");
            ADD_FAILURE() << location << " was accepted";
        } catch (const UpdateError& error) {
            EXPECT_EQ(error, UpdateError::cannotInstallHere(message)) << location;
        }
    }
    EXPECT_TRUE(testing::namesIn(testHome() / "tmp").empty()) << "no script was written";
}

TEST(UpdateProgress, LabelsAndBarFollowThePipeline) {
    struct Step {
        std::function<void(UpdateProgress&)> apply;
        std::string label;
        bool determinate;
        double fraction;
    };
    const std::vector<Step> steps{
        {[](UpdateProgress&) {}, "Downloading version 1.4.2…", false, 0},
        {[](UpdateProgress& p) { p.downloaded(0.25); }, "Downloading…", true, 0.25},
        {[](UpdateProgress& p) { p.downloaded(1.5); }, "Downloading…", true, 1},
        {[](UpdateProgress& p) { p.verifying(); }, "Verifying…", false, 0},
        {[](UpdateProgress& p) { p.preparing(); }, "Preparing…", false, 0},
        {[](UpdateProgress& p) { p.restarting(); }, "Restarting…", false, 0},
    };
    UpdateProgress progress("1.4.2");
    for (const auto& step : steps) {
        step.apply(progress);
        EXPECT_EQ(progress.label(), step.label);
        EXPECT_EQ(progress.determinate(), step.determinate) << step.label;
        EXPECT_DOUBLE_EQ(progress.fraction(), step.fraction) << step.label;
    }
}

// A fixed key whose team identifier was worked out by hand: base32 of the SHA-256 of the raw
// public key, first ten characters.
const char* const fixedKey = "-----BEGIN PRIVATE KEY-----\n"
                             "MC4CAQAwBQYDK2VwBCIEIMeuqJFCQiQPGl6yNdD4UgsRFq2HZUx9qKD6fkRSRxCz\n"
                             "-----END PRIVATE KEY-----\n";
const char* const fixedPublicKey = "-----BEGIN PUBLIC KEY-----\n"
                                   "MCowBQYDK2VwAyEAvrhPbxFnZUdCQHTAv5D6p0lM9hqAxtG6oLSIz8HPPEI=\n"
                                   "-----END PUBLIC KEY-----\n";

TEST(CodeSignature, TeamIdentifierComesFromThePublicKey) {
    EXPECT_EQ(CodeSignature::teamIdentifier(fixedKey), "TFE2QRV42X");
    EXPECT_EQ(CodeSignature::teamIdentifier(fixedPublicKey), "TFE2QRV42X");
    EXPECT_THROW(CodeSignature::teamIdentifier("not a key"), std::runtime_error);
    const fs::path app = testHome() / "Tovrin.app";
    testing::makeApp(app, "app.tovrin", "1.0", testHome());
    EXPECT_EQ(CodeSignature::sign(app, fixedKey), "TFE2QRV42X");
    EXPECT_EQ(CodeSignature::team(app), "TFE2QRV42X");
}

TEST(CodeSignature, AnyChangeAfterSigningBreaksIt) {
    const fs::path resources = fs::path("Contents") / "Resources";
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> changes{
        {"file edited", [&](const fs::path& app) { std::ofstream(app / resources / "notes.txt") << "changed"; }},
        {"file added", [&](const fs::path& app) { std::ofstream(app / resources / "extra.txt") << "x"; }},
        {"folder added", [&](const fs::path& app) { fs::create_directory(app / resources / "More"); }},
        {"file removed", [&](const fs::path& app) { fs::remove(app / resources / "notes.txt"); }},
        {"link retargeted", [&](const fs::path& app) {
             fs::remove(app / resources / "readme");
             fs::create_symlink("../Info.plist", app / resources / "readme");
         }},
        {"made executable", [&](const fs::path& app) {
             fs::permissions(app / resources / "notes.txt", fs::perms::owner_exec, fs::perm_options::add);
         }},
        {"manifest edited", [&](const fs::path& app) {
             std::ofstream(app / "Contents/_CodeSignature/Manifest.json", std::ios::app) << " ";
         }},
        {"extra signature file", [&](const fs::path& app) {
             std::ofstream(app / "Contents/_CodeSignature/Other") << "x";
         }},
        {"key replaced", [&](const fs::path& app) {
             std::ofstream(app / "Contents/_CodeSignature/PublicKey.pem") << fixedPublicKey;
         }},
        {"signature removed", [&](const fs::path& app) { fs::remove_all(app / "Contents/_CodeSignature"); }},
    };
    for (const auto& [name, change] : changes) {
        const fs::path app = testHome() / name / "Tovrin.app";
        testing::makeApp(app, "app.tovrin", "1.0", testHome());
        CodeSignature::sign(app, CodeSignature::generateKey());
        change(app);
        try {
            CodeSignature::team(app);
            ADD_FAILURE() << name << " still verifies";
        } catch (const UpdateError& error) {
            EXPECT_EQ(error, UpdateError::invalidSignature()) << name;
        }
    }
}

TEST(ImageArchive, UnpacksWhatWasPackedWithModesTimesAndLinks) {
    const fs::path app = testHome() / "build" / "Tovrin.app";
    testing::makeApp(app, "app.tovrin", "2.0", testHome());
    const fs::path notes = app / "Contents/Resources/notes.txt";
    fs::last_write_time(notes, fs::file_time_type(std::chrono::seconds(1'600'000'000) -
                                                  fs::file_time_type::clock::duration()));
    const auto notesTime = fs::last_write_time(notes);
    ImageArchive::pack(app, testHome() / "image.tar.xz");
    fs::create_directory(testHome() / "out");
    ImageArchive::unpack(testHome() / "image.tar.xz", testHome() / "out");

    const fs::path copy = testHome() / "out" / "Tovrin.app";
    EXPECT_EQ(testing::snapshot(copy), testing::snapshot(app));
    EXPECT_EQ(fs::status(copy / "Contents/MacOS/Tovrin").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(fs::last_write_time(copy / "Contents/Resources/notes.txt"), notesTime);
    EXPECT_TRUE(fs::is_symlink(copy / "Contents/Resources/readme"));
}

TEST(ImageArchive, KeepsLinksThatStayInside) {
    const std::vector<testing::RawEntry> entries{
        {"./Tovrin.app/", 'd', ""},
        {"./Tovrin.app/Contents/", 'd', ""},
        {"./Tovrin.app/Contents/a", 'f', "a"},
        {"./Tovrin.app/Contents/up", 'l', "../Contents/a"},
        {"./Tovrin.app/Contents/same", 'h', "Tovrin.app/Contents/a"},
    };
    testing::writeArchive(testHome() / "fine.tar.xz", entries);
    fs::create_directory(testHome() / "out");
    ImageArchive::unpack(testHome() / "fine.tar.xz", testHome() / "out");
    EXPECT_EQ(testing::snapshot(testHome() / "out"),
              (std::vector<std::string>{"Tovrin.app/", "Tovrin.app/Contents/", "Tovrin.app/Contents/a: a",
                                        "Tovrin.app/Contents/same: a", "Tovrin.app/Contents/up -> ../Contents/a"}));
}

} // namespace
} // namespace pellora

namespace pellora {
namespace {

TEST(ImageArchive, RefusesEntriesThatCouldLandOutside) {
    const std::vector<std::pair<std::string, std::vector<testing::RawEntry>>> cases{
        {"parent in a name", {{"Tovrin.app/../../x", 'f', "x"}}},
        {"absolute name", {{"/x", 'f', "x"}}},
        {"absolute link", {{"Tovrin.app/Contents/l", 'l', "/etc"}}},
        {"link climbing too high", {{"Tovrin.app/Contents/l", 'l', "../../../x"}}},
        {"link climbing after a descent", {{"Tovrin.app/Contents/l", 'l', "a/../../.."}}},
        {"hard link with a parent", {{"Tovrin.app/h", 'h', "../x"}}},
        {"writing through a link", {{"Tovrin.app/l", 'l', "."}, {"Tovrin.app/l/x", 'f', "x"}}},
        {"device", {{"Tovrin.app/null", 'c'}}},
    };
    for (const auto& [name, entries] : cases) {
        const fs::path folder = testHome() / name;
        fs::create_directories(folder / "out");
        testing::writeArchive(folder / "image.tar.xz", entries);
        EXPECT_THROW(ImageArchive::unpack(folder / "image.tar.xz", folder / "out"), ImageArchive::Error) << name;
    }
}

} // namespace
} // namespace pellora
