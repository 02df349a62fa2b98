-- State of the stand-in's auth service: sign-in flows, sessions and refresh tokens.
-- Loaded after platform.sql (which creates schema auth, auth.users and the role standin).
-- Codes, page states and refresh tokens are kept only as SHA-256 digests (hex).

create table auth.flow_states (
    id uuid primary key default gen_random_uuid(),
    code_challenge text not null,
    redirect_to text not null,
    -- digest of the random state the sign-in page posts back; null once the page has been answered
    state_digest text,
    auth_code_digest text unique,
    user_id uuid references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    code_issued_at timestamptz
);

create table auth.sessions (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now()
);
create index sessions_user_id_idx on auth.sessions (user_id);

create table auth.refresh_tokens (
    id bigint generated always as identity primary key,
    session_id uuid not null references auth.sessions (id) on delete cascade,
    token_digest text not null unique,
    -- the token is an HMAC of this nonce under the gateway's secret, so that a reuse within the grace
    -- interval can be answered with the same successor without keeping any token in the clear
    nonce text not null,
    parent_id bigint references auth.refresh_tokens (id) on delete cascade,
    revoked_at timestamptz,
    created_at timestamptz not null default now()
);
create index refresh_tokens_session_id_idx on auth.refresh_tokens (session_id);

do $$
begin
    if exists (select 1 from pg_roles where rolname = 'standin') then
        grant usage on schema auth to standin;
        grant select on auth.users to standin;
        grant select, insert, update, delete on auth.flow_states, auth.sessions, auth.refresh_tokens to standin;
    end if;
end
$$;
