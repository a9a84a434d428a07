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

/** `value` as the schema reads it, or BAD_REPLY. */
export function fitted<S extends v.GenericSchema>(schema: S, value: unknown): v.InferOutput<S> {
  const result = v.safeParse(schema, value);
  if (!result.success) throw new SiteError('BAD_REPLY', v.summarize(result.issues));
  return result.output;
}
