#pragma once
// Filling and executing batch statements.

#include <cstddef>
#include <string>
#include <vector>

#include "data/query.h"

namespace qor {

class TDataSetUtils {
public:
    // Grows the batch by AValue rows; returns the index of the first new row.
    static std::size_t IncArraySize(TQuery& AQuery, std::size_t AValue = 1);

    // Sends every batch row in order, in the transaction open at the time;
    // an empty batch sends nothing. Returns only when the rows affected equal
    // the rows queued. A database error is raised again with the message
    // AErrorHelp + CRLF + the server's message; so is a batch that wrote
    // another number of rows than it queued (a short write), naming its table
    // and both counts, so the service fails rather than lose rows unseen.
    static void ExecutarArrayDML(TQuery& AQuery, const std::string& AErrorHelp);
    // Executes the batches in order; the first that fails raises.
    static void ExecutarArrayDML(const std::vector<TQuery*>& AQuerys);
    // Executes only when the batch holds at least AMinArraySize rows, then
    // empties it.
    static void ExecutarArrayDML(TQuery& AQuery, int AMinArraySize);
};

}  // namespace qor
