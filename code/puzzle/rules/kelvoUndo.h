// The undo ring: whole copies of the current game taken when a hero's move
// begins, kept for the moves that counted, so an undo brings back the board,
// the objects, the timers and the move lists exactly as they were.
#pragma once

#include "puzzle/rules/kelvoGame.h"

#define KELVO_UNDO_DEPTH 5

class kelvoUndoStack {
 public:
  kelvoUndoStack();
  ~kelvoUndoStack();

  void clear();
  void savePending();
  void push();
  void undo();
  // Other editions sell undo as their stores' rewind item, and would ask here
  // whether it is owned. The ring offers undo to every player as soon as a
  // move counted, and this edition sells nothing: the feature is always on.
  // canUndo still asks, and the header keeps the rewind button's room beside
  // the message for as long as it is on.
  bool isFeatureOn() const { return true; }
  bool canUndo() const;
  int getCount() const { return count; }

  kelvoGame snapshots[KELVO_UNDO_DEPTH];
  int head;
  int count;
  kelvoGame pending;
};

extern kelvoUndoStack g_undoStack;
