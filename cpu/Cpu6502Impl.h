// Filled in by the core implementation.
#pragma once
