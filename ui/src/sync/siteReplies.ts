// The shapes of the site's replies that the client reads, checked before use
// (valibot: small, tree-shaken to the few checks used here). A reply that does
// not fit is the site error BAD_REPLY, never a value half-read.
import * as v from 'valibot';
import { SiteError } from './siteError';

const id = v.pipe(v.number(), v.safeInteger());
const text = v.optional(v.nullable(v.union([v.string(), v.number()])));

export const signInReply = v.looseObject({ token: v.pipe(v.string(), v.minLength(1)), name: text, phone: text });

export const siteFarmList = v.array(
  v.looseObject({
    id,
    name: v.optional(v.nullable(v.string())),
    // `animals` is shown only when it is a number; the rest is the site's own.
    stats: v.optional(v.nullable(v.looseObject({}))),
  }),
);

export const newFarmReply = v.looseObject({ id });

export const uploadReply = v.looseObject({ rev: v.union([v.number(), v.string()]) });

/** Each ad is an object; what it holds is read field by field when shown. */
export const adList = v.array(v.looseObject({}));

/** `value` as the schema reads it, or `code` (BAD_REPLY unless given) with what did not fit. */
export function fitted<S extends v.GenericSchema>(schema: S, value: unknown, code = 'BAD_REPLY'): v.InferOutput<S> {
  const result = v.safeParse(schema, value);
  if (!result.success) throw new SiteError(code, v.summarize(result.issues));
  return result.output;
}

const count = v.pipe(v.number(), v.finite());

/** The farm summary that travels with every upload. */
export const farmStatsShape = v.object({
  name: v.string(),
  stats: v.object({ animals: count, ewes: count, rams: count, lambs: count, births: count, sales: count, expenses: count }),
});
export type FarmStats = v.InferOutput<typeof farmStatsShape>;

const syncSummary = v.object({
  added: count,
  updated: count,
  deleted: count,
  // Absent from a host that did not count them.
  recorded: v.optional(count, 0),
  renamed: v.array(v.string()),
  farmName: v.string(),
  device: v.string(),
  exportedAt: v.string(),
});

/** The head line of the host's merged site copy: the gzipped image's length sizes nothing before it is checked against the reply. */
export const siteCopyHead = v.object({
  toSite: syncSummary,
  stats: farmStatsShape,
  imageGzip: v.pipe(v.number(), v.safeInteger(), v.minValue(0)),
});
