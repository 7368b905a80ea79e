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
  bool canUndo() const;
  int getCount() const { return count; }

  kelvoGame snapshots[KELVO_UNDO_DEPTH];
  int head;
  int count;
  kelvoGame pending;
};

extern kelvoUndoStack g_undoStack;
