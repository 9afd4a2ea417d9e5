// Everything of the Importer namespace: dates, text helpers and the readers.
#pragma once

#include "model/ChatTableReader.h"
#include "model/Dates.h"
#include "model/EmailReader.h"
#include "model/LineReader.h"
#include "model/MetaReader.h"
#include "model/TelegramReader.h"
#include "model/TextHelpers.h"
#include "model/WhatsAppReader.h"
