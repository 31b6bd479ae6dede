#pragma once
// A sample municipality made by qor-sample on the test server and converted
// by the driver through part of the run list; its five databases are dropped
// when the object goes (unless QOR_KEEP_TEST_DB is set).

#include <string>

#include "data/provider_connection.h"
#include "run/conversion_driver.h"

namespace qor::test {

class SampleRun {
public:
    // ASampleProgram is the qor-sample executable; ASize "small", "large" or
    // a number of persons; ATag names the databases.
    SampleRun(const std::string& ASampleProgram, const std::string& ASize, const std::string& ATag);
    ~SampleRun();
    SampleRun(const SampleRun&) = delete;
    SampleRun& operator=(const SampleRun&) = delete;

    TProviderConnection& Provider() { return FProvider; }

    // Runs the run list up to and including the service of that display name
    // ("Projeto") the way the program does; raises when the list has none.
    TRunReport RunThrough(const std::string& ALastService);

private:
    std::string FName;
    std::string FDir;
    TProviderConnection FProvider;
};

}  // namespace qor::test
