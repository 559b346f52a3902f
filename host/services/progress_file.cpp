// The progress-file service: the learner's whole document saved to a file
// they pick in the desktop's own save dialog, and a file they pick in its
// open dialog read back for the page to check. Only the learner's choice in
// a dialog names a file: the page gives the text and a suggested name,
// never a path. One dialog at a time; the disk work runs on a worker.
#include <memory>
#include <string>

#include "service_groups.h"
#include "yazvil/arguments.h"
#include "yazvil/progress_file.h"

namespace yazvil {
namespace {

constexpr std::size_t kMaxLabel = 200;
constexpr std::size_t kMaxName = 255;

std::string boundedArg(const nlohmann::json& args, const char* name, std::size_t limit) {
  const std::string& value = stringArg(args, name);
  if (value.size() > limit) throw ArgumentError(std::string(name) + " is longer than " + std::to_string(limit) + " bytes");
  return value;
}

FileDialogs::Texts textsOf(const nlohmann::json& args) {
  return {boundedArg(args, "title", kMaxLabel), boundedArg(args, "accept", kMaxLabel),
          boundedArg(args, "filter", kMaxLabel)};
}

// Only a plain file name is offered; anything with a folder in it is not.
std::string suggestedName(const nlohmann::json& args) {
  std::string name = boundedArg(args, "name", kMaxName);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    throw ArgumentError("name must be a file name");
  }
  return name;
}

}  // namespace

ServiceGroup progressFileService(FileDialogs& dialogs, Background& background) {
  // Set while a dialog is open: a second request would stack a second
  // dialog over the first.
  auto open = std::make_shared<bool>(false);
  const auto refuseWhenOpen = [open](const std::shared_ptr<Responder>& r) {
    if (*open) r->fail("a file dialog is already open");
    return *open;
  };
  return {{{"saveProgressFile", Scope::none(),
            [&dialogs, &background, open, refuseWhenOpen](const nlohmann::json& args,
                                                          const std::shared_ptr<Responder>& r) {
              if (refuseWhenOpen(r)) return;
              auto text = std::make_shared<std::string>(stringArg(args, "text"));
              if (text->size() > kMaxProgressFileBytes) throw ArgumentError("text is larger than the file may be");
              const auto texts = textsOf(args);
              const auto name = suggestedName(args);
              *open = true;
              dialogs.chooseSave(texts, name, [&background, open, r, text](std::optional<std::filesystem::path> path) {
                *open = false;
                if (!path) {
                  r->succeed({{"saved", false}});
                  return;
                }
                background.run(r, [path = *path, text](WorkerReply& reply) {
                  writeFileAtomically(path, *text);
                  reply.succeed({{"saved", true}, {"name", path.filename().string()}});
                });
              });
            }},
           {"openProgressFile", Scope::none(),
            [&dialogs, &background, open, refuseWhenOpen](const nlohmann::json& args,
                                                          const std::shared_ptr<Responder>& r) {
              if (refuseWhenOpen(r)) return;
              const auto texts = textsOf(args);
              *open = true;
              dialogs.chooseOpen(texts, [&background, open, r](std::optional<std::filesystem::path> path) {
                *open = false;
                if (!path) {
                  r->succeed(nullptr);
                  return;
                }
                background.run(r, [path = *path](WorkerReply& reply) {
                  const auto read = readProgressFile(path);
                  nlohmann::json answer = {{"name", path.filename().string()}, {"size", read.size}};
                  answer["text"] = read.text ? nlohmann::json(*read.text) : nlohmann::json(nullptr);
                  reply.succeed(std::move(answer));
                });
              });
            }}},
          {}};
}

}  // namespace yazvil
