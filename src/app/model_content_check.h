// Content checks of models: every model a scene or template names is a file that loads (a
// missing file is allowed only for a name with a built-in stand-in, which draws until the file
// lands); every clip a state machine names is in the model it is paired with (the same object's
// Animator, or its nearest parent's, beside the MeshRenderer), with the machine's length and
// events where the machine gives them; every attachment's joint is in its parent's model.
// Run by --check-content after the loader's checks.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

std::vector<std::string> checkModelContent(const std::filesystem::path& contentDir);
