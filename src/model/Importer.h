// Everything of the Importer namespace: dates, redaction, durations and the readers.
#pragma once

#include "model/ChatTableReader.h"
#include "model/Dates.h"
#include "model/Duration.h"
#include "model/EmailReader.h"
#include "model/LineReader.h"
#include "model/MetaReader.h"
#include "model/MimeDecoding.h"
#include "model/Redaction.h"
#include "model/TelegramReader.h"
#include "model/WhatsAppReader.h"
