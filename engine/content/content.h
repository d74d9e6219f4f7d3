// engine/content: the component and data-asset registries with their
// reflected fields, JSON loading of templates, assets and scenes, the
// authoring rules and the validator, and plain records as JSON.
#pragma once

#include "engine/content/content_db.h"
#include "engine/content/content_report.h"
#include "engine/content/content_rules.h"
#include "engine/content/data_asset.h"
#include "engine/content/field_json.h"
#include "engine/content/json_text.h"
#include "engine/content/record_json.h"
#include "engine/content/validate.h"
