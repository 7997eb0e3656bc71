// A large made-up catalogue for benchmarks: deterministic for a given count and seed.
#pragma once

#include "CategoryTable.h"

#include <QList>

// `count` categories of three to five levels under a few dozen top levels, with shared upper
// paths as a real catalogue has, some levels holding "\", and unique identifiers of four to
// ten digits.
QList<CategoryRow> GenerateCategories(int count, quint64 seed = 1);
