// The state dump (--dump-state FILE): the whole running game as JSON, for tests and people.
//
//   scene, frame, time     the scene's name, frames run, game seconds
//   clock                  game and real time, fixed time, steps, time scale, paused
//   random                 the random engine's seed and a digest of its whole state
//   settings, wallet       every stored key and every currency
//   state                  the fields of the first live component of each class that declares
//                          showInStateDump(), by class name
//   objects                every object, depth first from the roots in scene order, one line each:
//                          path, name, tag, layer, active, world position, rotation (Euler
//                          degrees) and scale, and each component's class, enabled flag and
//                          declared fields (references as "@path" or "@path:Class")
//   log                    every log line
//   wallClock              wall-clock seconds the run took: the one value that differs between
//                          two runs of the same input, alone on its line
//
// Floats are written in their shortest form that reads back to the same float. Keys are sorted;
// the same state gives the same bytes. A 1,000-object scene dumps to well under a few MB.
#pragma once
#include <nlohmann/json.hpp>

#include <string>

namespace pw {

class Engine;
class SceneObject;

// Writes the dump; `wallClockSeconds` < 0 leaves that line out.
bool dumpState(Engine& engine, const std::string& file, std::string& error, double wallClockSeconds = -1);
std::string stateDumpText(Engine& engine, double wallClockSeconds = -1);

// One object as the dump's "objects" lists it.
nlohmann::json dumpObject(const SceneObject& object);

// Rewrites every number that is exactly a float as the shortest decimal that reads back to it
// (0.1f is written 0.1, not 0.10000000149011612).
void shortenFloats(nlohmann::json& j);

}  // namespace pw
