// A table read in pieces apart (each piece's windows checked against one another by its own
// TableBuilder), joined into one with the rules that span pieces.
#ifndef COPYHMM_TABLE_JOIN_H
#define COPYHMM_TABLE_JOIN_H

#include <vector>

#include "table/rules.h"
#include "table/window_table.h"

namespace copyhmm::table {

// The pieces (TableBuilder::piece(), in the order of their rows) as one table, their columns
// moved into it on up to threads threads and emptied; false, with pieces and joined as they
// may then be, when a window breaks a rule only across pieces: its chromosome named in an
// earlier piece with another chromosome after it, or, the first window of its piece on the
// chromosome that ended the piece before, starting before that window's end.
// present: the optional columns the pieces hold.
bool join_pieces(std::vector<WindowTable> &pieces, const CovariatesPresent &present, int threads,
                 WindowTable &joined);

}  // namespace copyhmm::table

#endif
