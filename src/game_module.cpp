// The game library. Component classes in the subsystem folders register themselves by class
// name when the program starts; this file anchors the library so it always has a member.
namespace pw::game {
int moduleAnchor = 0;
}
