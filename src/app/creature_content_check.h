// Content checks of the creatures that the loader cannot make alone: every state-machine animal
// has a controller that defines each parameter its behaviour sets (both spellings where the
// behaviour uses both), and quest index 11 of a scene's quest list is the reversed herding quest
// (its animals walk to the point by themselves). Run by --check-content after the loader's
// checks; the files themselves are already known to load.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

std::vector<std::string> checkCreatureContent(const std::filesystem::path& contentDir);
