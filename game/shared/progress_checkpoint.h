// Progress checkpoints. The managers keep their progress in memory and write it
// to the preference store when the app is paused or quits; a crash or a killed
// process would lose everything since the last pause. So at a checkpoint —
// after each recorded level result and after each equip, unequip, unlock or
// score-gain purchase — every progress manager present (level catalogue,
// player profile, equipment, score-gain upgrade) runs its Save, all inside one
// store transaction: the saved progress always matches one moment of play.
//
//   void EquipmentManager::Equip(const EquipmentAsset* eq) {
//       ProgressCheckpoint::Scope scope;   // the key deletions and the save commit together
//       ...
//       ProgressCheckpoint::Request();     // runs when the outermost scope ends
//   }
//
// Keys and formats are the managers' own; a checkpoint only writes earlier.
// The managers live in the folders above this one, so each hands the
// checkpoint its Save when it wakes (SetSaver); a saver that finds no manager
// does nothing.
#pragma once

namespace game {

class ProgressCheckpoint {
public:
    // The progress managers, in the order a checkpoint saves them.
    enum class Saver { Levels, Profile, Equipment, Upgrade, Count };
    // Installs the save of one manager (a plain function: it finds the manager
    // itself, so a later instance of the same manager needs nothing new).
    static void SetSaver(Saver which, void (*save)());

    // Opens a store transaction for an operation that changes progress. The
    // outermost scope runs the checkpoint (when one was requested inside it)
    // and then commits, so writes made by the operation itself (an unequip's
    // key deletion) land in the same transaction.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Inside a scope: run the checkpoint when the outermost scope ends.
    // Outside any scope: run it now.
    static void Request();
    // Saves every progress manager present, in one transaction.
    static void Run();
    // Checkpoints run since the process started (tests).
    static int RunCount();
};

}  // namespace game
